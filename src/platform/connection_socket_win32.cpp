/*
 * Implements the same connection calls with Winsock on a SOCKET handle. Each wait makes a single
 * WSAPoll call with the timeout clamped into int range. Sizes passed to recv and send are capped
 * at INT_MAX because Winsock takes int lengths, so a caller may get fewer bytes than it asked for
 * and must loop. Address queries format the peer or local address numerically through getnameinfo.
 */
#include "platform/connection_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kirna::platform {

namespace {

WaitResult wait_for(std::intptr_t sock, SHORT events, std::chrono::milliseconds timeout) {
  WSAPOLLFD fd{};
  fd.fd = static_cast<SOCKET>(sock);
  fd.events = events;
  // A negative timeout becomes 0 (check once) and a very large one becomes INT_MAX. The cast to
  // INT therefore cannot wrap to a negative value, which WSAPoll would take as waiting forever.
  const auto ms = std::clamp<std::int64_t>(timeout.count(), 0, INT_MAX);
  const int n = WSAPoll(&fd, 1, static_cast<INT>(ms));
  if (n > 0) return WaitResult::ready;
  if (n == 0) return WaitResult::timed_out;
  return WaitResult::failed;
}

bool address_of(const sockaddr_storage& addr, int len, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof(host), service, sizeof(service),
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return false;
  }
  ip = host;
  port = std::atoi(service);
  return true;
}

// A 3 GiB request becomes INT_MAX bytes; receive_some and send_some already return partial counts.
int clamp_size(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

}  // namespace

WaitResult wait_readable(std::intptr_t sock, std::chrono::milliseconds timeout) {
  return wait_for(sock, POLLRDNORM, timeout);
}

WaitResult wait_writable(std::intptr_t sock, std::chrono::milliseconds timeout) {
  return wait_for(sock, POLLWRNORM, timeout);
}

std::int64_t receive_some(std::intptr_t sock, char* buffer, std::size_t size) {
  const int n = recv(static_cast<SOCKET>(sock), buffer, clamp_size(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

std::int64_t send_some(std::intptr_t sock, const char* data, std::size_t size) {
  const int n = send(static_cast<SOCKET>(sock), data, clamp_size(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

// SD_BOTH wakes a thread blocked in WSAPoll or recv on this socket without closing it. closesocket
// is left to the owner.
void shutdown_connection(std::intptr_t sock) { shutdown(static_cast<SOCKET>(sock), SD_BOTH); }

void shutdown_sending(std::intptr_t sock) { shutdown(static_cast<SOCKET>(sock), SD_SEND); }

void close_connection(std::intptr_t sock) { closesocket(static_cast<SOCKET>(sock)); }

bool peer_address(std::intptr_t sock, std::string& ip, int& port) {
  sockaddr_storage addr{};
  int len = sizeof(addr);
  if (getpeername(static_cast<SOCKET>(sock), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  return address_of(addr, len, ip, port);
}

bool local_address(std::intptr_t sock, std::string& ip, int& port) {
  sockaddr_storage addr{};
  int len = sizeof(addr);
  if (getsockname(static_cast<SOCKET>(sock), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  return address_of(addr, len, ip, port);
}

}  // namespace kirna::platform
