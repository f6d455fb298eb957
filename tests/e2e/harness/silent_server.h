// A scheduler that never answers: listens on 127.0.0.1 at a free port,
// accepts every connection and reads what it is sent, but never replies.
// With `hang_up`, it closes each connection after its first bytes instead,
// as a scheduler that dies mid-exchange does.
//
// One thread serves every connection; connections() may be called from any
// thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kirna::e2e {

class SilentServer {
 public:
  explicit SilentServer(bool hang_up = false);  // throws std::runtime_error when it cannot listen
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>", for CUPS_SERVER.
  std::string address() const;
  // Connections accepted so far.
  int connections() const { return connections_.load(); }

 private:
  void serve();

  bool hang_up_;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread server_;
};

}  // namespace kirna::e2e
