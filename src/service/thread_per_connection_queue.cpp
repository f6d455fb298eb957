#include "service/thread_per_connection_queue.h"

#include <system_error>
#include <thread>

namespace kirna::service {

ThreadPerConnectionQueue::ThreadPerConnectionQueue() : state_(std::make_shared<State>()) {}

void ThreadPerConnectionQueue::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->running;
  }
  auto task = [state = state_, fn = std::move(fn)] {
    fn();
    std::lock_guard lock(state->mutex);
    if (--state->running == 0) state->idle.notify_all();
  };
  try {
    std::thread(task).detach();
  } catch (const std::system_error&) {
    // No thread to be had (resources exhausted): serve this connection on the
    // accept thread rather than dropping it.
    task();
  }
}

void ThreadPerConnectionQueue::shutdown() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [this] { return state_->running == 0; });
}

}  // namespace kirna::service
