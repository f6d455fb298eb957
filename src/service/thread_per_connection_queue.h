// A task queue for httplib::Server that serves every connection on a thread
// of its own, so a request stuck at the spooler or a download never delays
// another. At most `max_threads` exist at once: the accept loop joins the
// threads whose connection is done and, at the cap, waits for one to end
// before it starts another (the kernel queues new connections meanwhile).
// Threads are counted until they are joined, not only until their task ends,
// so the bound holds for the system's threads too. An optional `admit` step
// runs on the accept loop before each thread is started; it may wrap the
// task, or have it run on the accept loop itself (a connection that is to be
// closed at once needs no thread). shutdown() waits for the connections
// still being served.
//
// Thread-safety: enqueue is called by the accept loop, shutdown once by it at
// the end; the connection threads only report that they are done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
  ~ThreadPerConnectionQueue() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  // What the connection threads share with the accept loop.
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::thread::id> done;  // task ended, thread not joined yet
  };
  // Joins the threads that reported done; with `wait`, first waits for one
  // to report when none has.
  void join_done(bool wait);

  std::shared_ptr<State> state_;
  std::list<std::thread> threads_;  // accept loop only
  const std::size_t max_threads_;
  const Admit admit_;
};

}  // namespace kirna::service
