#include "e2e/harness/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kirna::e2e {

LoopbackListener listen_on_loopback(const char* owner) {
  auto fail = [owner](int fd, const char* what) {
    // errno is saved before close, which may overwrite it, so the message reports the call that
    // failed.
    const int err = errno;
    if (fd >= 0) close(fd);
    throw std::runtime_error(std::string(owner) + ": " + what + ": " + std::strerror(err));
  };
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail(fd, "socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail(fd, "bind");
  if (listen(fd, 64) != 0) fail(fd, "listen");
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) fail(fd, "getsockname");
  return {fd, ntohs(addr.sin_port)};
}

}  // namespace kirna::e2e
