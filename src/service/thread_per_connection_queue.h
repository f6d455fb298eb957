// A task queue for httplib::Server that serves every connection on a thread
// of its own, so a request stuck at the spooler or a download never delays
// another. At most `max_threads` run at once: the accept loop waits for one
// to end before it starts another (the kernel queues new connections
// meanwhile). An optional `admit` step runs on the accept loop before each
// thread is started; it may wrap the task, or have it run on the accept loop
// itself (a connection that is to be closed at once needs no thread).
// shutdown() waits for the connections still being served.
//
// Thread-safety: enqueue is called by the accept loop, shutdown once by it at
// the end; the connection threads only touch the shared counter.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

#include <httplib.h>

namespace kirna::service {

struct AdmittedTask {
  std::function<void()> task;
  bool own_thread = true;  // false: run at once on the accept loop
};

class ThreadPerConnectionQueue : public httplib::TaskQueue {
 public:
  using Admit = std::function<AdmittedTask(std::function<void()>)>;

  explicit ThreadPerConnectionQueue(std::size_t max_threads = std::numeric_limits<std::size_t>::max(),
                                    Admit admit = {});
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  // Shared with the detached threads, so the last of them may outlive the queue.
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
  };
  std::shared_ptr<State> state_;
  const std::size_t max_threads_;
  const Admit admit_;
};

}  // namespace kirna::service
