// A stand-in network printer: listens on 127.0.0.1 at a free port, reads
// each connection to its end and keeps the bytes as one document. Each
// connection is read on its own thread; documents() and wait_for() may be
// called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kirna::e2e {

using namespace std::chrono_literals;

class CaptureServer {
 public:
  CaptureServer();  // throws std::runtime_error when it cannot listen
  ~CaptureServer();
  CaptureServer(const CaptureServer&) = delete;
  CaptureServer& operator=(const CaptureServer&) = delete;

  int port() const { return port_; }
  // Documents complete so far, in the order their connections ended.
  std::vector<std::string> documents() const;
  // Waits until at least `count` documents are complete or `timeout` passes;
  // returns the documents complete by then (possibly fewer).
  std::vector<std::string> wait_for(size_t count, std::chrono::milliseconds timeout = 15s) const;

 private:
  void accept_loop();
  void read_connection(int fd);

  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};  // written on shutdown to end the threads
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::thread> readers_;
  std::vector<std::string> documents_;
};

}  // namespace kirna::e2e
