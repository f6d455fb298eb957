// Socket options for the agent's listening socket.
#pragma once

#include <cstdint>

namespace kirna::platform {

// Makes a listening socket own its port alone: a second agent (or any other
// program) that tries the same port fails to bind instead of sharing it,
// while a restart right after the previous run still binds. `sock` is the
// native socket (an int on POSIX, a SOCKET on Windows).
void set_exclusive_listen_options(std::intptr_t sock);

// Lets a listening socket queue as many pending connections as the system
// allows, so a burst of clients is not refused while the server accepts.
void widen_listen_backlog(std::intptr_t sock);

// Lets a bound, listening socket queue as many pending connections as the
// system allows (httplib listens with a backlog of 5, which drops clients
// when many connect at once).
void raise_listen_backlog(std::intptr_t sock);

}  // namespace kirna::platform
