// A listening TCP socket on 127.0.0.1 at a port the kernel picks, for the
// harness's stand-in servers.
#pragma once

namespace kirna::e2e {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

// Binds, listens (backlog 64) and reads back the port. Throws
// std::runtime_error naming `owner` and the failed call.
LoopbackListener listen_on_loopback(const char* owner);

}  // namespace kirna::e2e
