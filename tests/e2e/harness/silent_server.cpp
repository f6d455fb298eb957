/*
 * Runs a loopback TCP server on one background thread that accepts connections and reads whatever
 * arrives, but never writes back. The constructor opens a close-on-exec wake pipe and the listener
 * before it starts serve(). The destructor writes one byte to the pipe, which makes poll() report
 * it so serve() leaves its loop. It then joins the thread before closing the listener and the
 * pipe, so serve() never polls a closed descriptor.
 */
#include "e2e/harness/silent_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/harness/loopback_listener.h"

namespace kirna::e2e {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("silent server: ") + what + ": " + std::strerror(errno));
}

}  // namespace

SilentServer::SilentServer(bool hang_up) : hang_up_(hang_up) {
  if (pipe2(wake_fds_, O_CLOEXEC) != 0) fail("pipe");
  const LoopbackListener listener = listen_on_loopback("silent server");
  listen_fd_ = listener.fd;
  port_ = listener.port;
  server_ = std::thread([this] { serve(); });
}

SilentServer::~SilentServer() {
  char byte = 1;
  (void)!::write(wake_fds_[1], &byte, 1);
  if (server_.joinable()) server_.join();
  close(listen_fd_);
  close(wake_fds_[0]);
  close(wake_fds_[1]);
}

std::string SilentServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

void SilentServer::serve() {
  // [0] the wake pipe, [1] the listener, then the open connections.
  std::vector<pollfd> fds{{wake_fds_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
  for (;;) {
    int n = poll(fds.data(), fds.size(), -1);
    if (n < 0 && errno == EINTR) continue;
    // Any event on the wake pipe ends the loop, as does a poll failure other than EINTR.
    // Connections still open are closed after the loop.
    if (n < 0 || fds[0].revents != 0) break;
    if (fds[1].revents & POLLIN) {
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        ++connections_;
        fds.push_back({fd, POLLIN, 0});
      }
    }
    for (size_t i = 2; i < fds.size();) {
      bool done = false;
      if (fds[i].revents != 0) {
        char buffer[65536];
        ssize_t got = recv(fds[i].fd, buffer, sizeof buffer, 0);
        // A connection is finished on an orderly close (0 bytes), on a receive error other than
        // EINTR or EAGAIN, or, with hang_up_, as soon as any bytes arrive.
        done = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN) || (got > 0 && hang_up_);
      }
      if (done) {
        close(fds[i].fd);
        // i is not advanced after an erase, because the next connection has moved into slot i and
        // must still be checked this round.
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  for (size_t i = 2; i < fds.size(); ++i) close(fds[i].fd);
}

}  // namespace kirna::e2e
