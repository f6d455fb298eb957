#include "platform/listen_socket.h"

#include <sys/socket.h>

namespace kirna::platform {

// SO_REUSEADDR lets a restart bind past connections in TIME_WAIT; unlike
// SO_REUSEPORT it never lets two live listeners share the port.
void set_exclusive_listen_options(std::intptr_t sock) {
  int yes = 1;
  setsockopt(static_cast<int>(sock), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

void raise_listen_backlog(std::intptr_t sock) { ::listen(static_cast<int>(sock), SOMAXCONN); }

// listen() again on a listening socket changes its backlog.
void widen_listen_backlog(std::intptr_t sock) { listen(static_cast<int>(sock), SOMAXCONN); }

}  // namespace kirna::platform
