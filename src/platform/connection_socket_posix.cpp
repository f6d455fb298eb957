/*
 * Implements the connection calls with poll and BSD sockets on an int descriptor. Both waits share
 * wait_for, which keeps one deadline on the steady clock, so a poll interrupted by a signal
 * resumes with only the time left. Receive and send also retry on EINTR. The two address queries
 * share address_of, which formats the result of getpeername or getsockname numerically.
 */
#include "platform/connection_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kirna::platform {

namespace {

WaitResult wait_for(std::intptr_t sock, short events, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // The deadline is computed once, so a 500 ms wait interrupted after 200 ms polls again for about
  // 300 ms, not a fresh 500.
  const auto until = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd fd{static_cast<int>(sock), events, 0};
    // Once the deadline has passed, left is negative and is clamped to 0, so poll checks once
    // without blocking. A negative timeout would make poll wait forever.
    const int n = ::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (n > 0) return WaitResult::ready;  // POLLHUP/POLLERR too: the read or send tells
    if (n == 0) return WaitResult::timed_out;
    if (errno != EINTR) return WaitResult::failed;
  }
}

bool address_of(const sockaddr_storage& addr, socklen_t len, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof(host), service, sizeof(service),
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return false;
  }
  ip = host;
  // NI_NUMERICSERV gives the port as digits, so atoi yields its number.
  port = std::atoi(service);
  return true;
}

}  // namespace

WaitResult wait_readable(std::intptr_t sock, std::chrono::milliseconds timeout) {
  return wait_for(sock, POLLIN, timeout);
}

WaitResult wait_writable(std::intptr_t sock, std::chrono::milliseconds timeout) {
  return wait_for(sock, POLLOUT, timeout);
}

std::int64_t receive_some(std::intptr_t sock, char* buffer, std::size_t size) {
  while (true) {
    const ssize_t n = ::recv(static_cast<int>(sock), buffer, size, 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::int64_t send_some(std::intptr_t sock, const char* data, std::size_t size) {
  while (true) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(static_cast<int>(sock), data, size, MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Unlike close, shutdown wakes a thread blocked in poll or recv on this descriptor and leaves the
// descriptor valid for its owner to close.
void shutdown_connection(std::intptr_t sock) { ::shutdown(static_cast<int>(sock), SHUT_RDWR); }

void shutdown_sending(std::intptr_t sock) { ::shutdown(static_cast<int>(sock), SHUT_WR); }

void close_connection(std::intptr_t sock) { ::close(static_cast<int>(sock)); }

bool peer_address(std::intptr_t sock, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (getpeername(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  return address_of(addr, len, ip, port);
}

bool local_address(std::intptr_t sock, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (getsockname(static_cast<int>(sock), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  return address_of(addr, len, ip, port);
}

}  // namespace kirna::platform
