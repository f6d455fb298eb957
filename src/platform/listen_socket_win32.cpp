#include "platform/listen_socket.h"

#include <winsock2.h>

namespace kirna::platform {

// On Windows SO_REUSEADDR would let another program take over the port;
// SO_EXCLUSIVEADDRUSE is the form that refuses a second listener.
void set_exclusive_listen_options(std::intptr_t sock) {
  BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(sock), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
}

// Winsock keeps the backlog of the first listen() on a listening socket, so
// this changes nothing there.
void raise_listen_backlog(std::intptr_t sock) { listen(static_cast<SOCKET>(sock), SOMAXCONN); }

// Winsock keeps the first backlog of a listening socket; the server has to
// ask for a wide one when it first listens. Nothing to change afterwards.
void widen_listen_backlog(std::intptr_t) {}

}  // namespace kirna::platform
