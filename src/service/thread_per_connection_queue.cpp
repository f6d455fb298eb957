#include "service/thread_per_connection_queue.h"

#include <system_error>
#include <thread>

namespace kirna::service {

ThreadPerConnectionQueue::ThreadPerConnectionQueue(std::size_t max_threads, Admit admit)
    : state_(std::make_shared<State>()), max_threads_(max_threads), admit_(std::move(admit)) {}

void ThreadPerConnectionQueue::enqueue(std::function<void()> fn) {
  AdmittedTask admitted = admit_ ? admit_(std::move(fn)) : AdmittedTask{std::move(fn), true};
  if (!admitted.own_thread) {
    admitted.task();
    return;
  }
  {
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->running < max_threads_; });
    ++state_->running;
  }
  auto task = [state = state_, fn = std::move(admitted.task)] {
    fn();
    std::lock_guard lock(state->mutex);
    --state->running;
    state->ended.notify_all();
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
  state_->ended.wait(lock, [this] { return state_->running == 0; });
}

}  // namespace kirna::service
