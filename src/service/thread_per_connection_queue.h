// A task queue for httplib::Server that serves every connection on a thread
// of its own, so a request stuck at the spooler or a download never delays
// another. shutdown() waits for the connections still being served.
//
// Thread-safety: enqueue is called by the accept loop, shutdown once by it at
// the end; the connection threads only touch the shared counter.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include <httplib.h>

namespace kirna::service {

class ThreadPerConnectionQueue : public httplib::TaskQueue {
 public:
  ThreadPerConnectionQueue();
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  // Shared with the detached threads, so the last of them may outlive the queue.
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kirna::service
