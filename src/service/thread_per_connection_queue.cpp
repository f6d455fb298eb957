#include "service/thread_per_connection_queue.h"

#include <algorithm>
#include <system_error>

namespace kirna::service {

ThreadPerConnectionQueue::ThreadPerConnectionQueue(std::size_t max_threads, Admit admit)
    : state_(std::make_shared<State>()), max_threads_(std::max<std::size_t>(max_threads, 1)), admit_(std::move(admit)) {}

ThreadPerConnectionQueue::~ThreadPerConnectionQueue() { shutdown(); }

void ThreadPerConnectionQueue::join_done(bool wait) {
  std::vector<std::thread::id> done;
  {
    std::unique_lock lock(state_->mutex);
    if (wait) state_->ended.wait(lock, [this] { return !state_->done.empty(); });
    done.swap(state_->done);
  }
  for (const std::thread::id id : done) {
    const auto it = std::find_if(threads_.begin(), threads_.end(), [id](const std::thread& t) { return t.get_id() == id; });
    if (it == threads_.end()) continue;
    it->join();  // its task is over; this waits only for the system to end it
    threads_.erase(it);
  }
}

void ThreadPerConnectionQueue::enqueue(std::function<void()> fn) {
  AdmittedTask admitted = admit_ ? admit_(std::move(fn)) : AdmittedTask{std::move(fn), true};
  if (!admitted.own_thread) {
    admitted.task();
    return;
  }
  join_done(/*wait=*/false);
  while (threads_.size() >= max_threads_) join_done(/*wait=*/true);
  auto task = [state = state_, fn = std::move(admitted.task)] {
    fn();
    std::lock_guard lock(state->mutex);
    state->done.push_back(std::this_thread::get_id());
    state->ended.notify_all();
  };
  try {
    threads_.emplace_back(task);
  } catch (const std::system_error&) {
    // No thread to be had (resources exhausted): serve this connection on the
    // accept thread rather than dropping it. Its done report names no thread
    // of ours and is passed over.
    task();
  }
}

void ThreadPerConnectionQueue::shutdown() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  std::lock_guard lock(state_->mutex);
  state_->done.clear();
}

}  // namespace kirna::service
