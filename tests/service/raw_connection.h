// A bare TCP connection to a loopback port for tests that act as clients
// httplib::Client cannot be: one that trickles, one that stays idle, one
// that sends a chosen byte stream, one that comes from a chosen source
// address. POSIX only, like the service tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace kirna::testing {

class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Connects from `source` (bound before connecting, any port) to
  // `server`:port; both are numeric addresses of the same family, e.g.
  // 127.0.0.2 -> 127.0.0.1 or ::1 -> ::1. Not connected() when either
  // address cannot be used.
  RawConnection(const std::string& source, const std::string& server, int port) {
    sockaddr_storage from{}, to{};
    socklen_t length = 0;
    if (!numeric_address(source, 0, from, length) || !numeric_address(server, port, to, length) ||
        from.ss_family != to.ss_family) {
      return;
    }
    fd_ = ::socket(to.ss_family, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), length) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&to), length) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // False once the server has closed the connection (or reset it).
  bool send(const std::string& data) {
    return fd_ >= 0 && ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }

  // Reads until the server closes the connection or `wait` passes; true
  // when it was closed. What arrived is kept in received().
  bool closed_within(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    char buf[4096];
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
      if (n <= 0) return true;
      received_.append(buf, static_cast<std::size_t>(n));
    }
  }

  const std::string& received() const { return received_; }

 private:
  static bool numeric_address(const std::string& text, int port, sockaddr_storage& out, socklen_t& length) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(static_cast<std::uint16_t>(port));
      length = sizeof(sockaddr_in);
      return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(static_cast<std::uint16_t>(port));
      length = sizeof(sockaddr_in6);
      return true;
    }
    return false;
  }

  int fd_ = -1;
  std::string received_;
};

}  // namespace kirna::testing
