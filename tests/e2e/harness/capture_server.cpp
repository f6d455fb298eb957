/*
 * Accepts TCP connections on a loopback port and keeps the bytes of each connection, read until
 * the peer closes, as one document. One acceptor thread starts a reader thread per connection.
 * Every thread also polls the read end of a wake pipe, which the destructor uses to end them all.
 * Finished documents go into a mutex-guarded list, and a condition variable wakes wait_for callers
 * as each one is added.
 */
#include "e2e/harness/capture_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "e2e/harness/loopback_listener.h"

namespace kirna::e2e {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("capture server: ") + what + ": " + std::strerror(errno));
}

// Waits until `fd` is readable; false when the wake pipe fired first.
bool wait_readable(int fd, int wake_fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The wake pipe wins even when fd is also readable, and a poll error also ends the caller's
    // loop.
    if (fds[1].revents != 0) return false;
    return true;
  }
}

}  // namespace

CaptureServer::CaptureServer() {
  if (pipe2(wake_fds_, O_CLOEXEC) != 0) fail("pipe");
  const LoopbackListener listener = listen_on_loopback("capture server");
  listen_fd_ = listener.fd;
  port_ = listener.port;
  acceptor_ = std::thread([this] { accept_loop(); });
}

CaptureServer::~CaptureServer() {
  // One byte wakes every thread, because nothing reads it: the pipe stays readable, so each poll
  // on it returns at once.
  char byte = 1;
  (void)!::write(wake_fds_[1], &byte, 1);
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : readers_) t.join();  // the acceptor has stopped adding
  close(listen_fd_);
  close(wake_fds_[0]);
  close(wake_fds_[1]);
}

void CaptureServer::accept_loop() {
  while (wait_readable(listen_fd_, wake_fds_[0])) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    readers_.emplace_back([this, fd] { read_connection(fd); });
  }
}

void CaptureServer::read_connection(int fd) {
  std::string bytes;
  char buffer[65536];
  bool complete = false;
  while (wait_readable(fd, wake_fds_[0])) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    // Zero means the sender closed its end. Only then is the document kept, so a connection cut by
    // shutdown or by a recv error is dropped.
    if (n == 0) {
      complete = true;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // Keep the document before closing, so a sender that sees the close can
  // count on the bytes being there.
  if (complete) {
    std::lock_guard lock(mutex_);
    documents_.push_back(std::move(bytes));
    changed_.notify_all();
  }
  close(fd);
}

std::vector<std::string> CaptureServer::documents() const {
  std::lock_guard lock(mutex_);
  return documents_;
}

std::vector<std::string> CaptureServer::wait_for(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any wait, so a count already reached, or a count of zero,
  // returns at once.
  changed_.wait_for(lock, timeout, [&] { return documents_.size() >= count; });
  return documents_;
}

}  // namespace kirna::e2e
