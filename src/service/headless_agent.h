// The agent without a window (`--headless`, or no display on Linux): log
// lines go to standard output, the HTTP service runs on a background thread,
// and the process serves until SIGINT or SIGTERM. Without its service it has
// nothing to do: when the port cannot be bound it says so in one line and
// the process ends with kExitPortUnavailable, so a service manager sees it.
//
// Thread-safety: one HeadlessAgent per process, driven from the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "service/http_server.h"
#include "service/service_app.h"

namespace kirna::service {

// True for "--headless" among the arguments, or when there is no display to
// show a window on (`has_display`: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM set on Linux; always true on Windows).
bool wants_headless(const std::vector<std::string>& args, bool has_display);
// The same for this process's arguments and environment.
bool wants_headless(int argc, char** argv);

// The exit code of a headless agent whose port cannot be bound.
inline constexpr int kExitPortUnavailable = 2;

class HeadlessAgent {
 public:
  // Sets a ConsoleHook on `out` as the window hook.
  HeadlessAgent(const ServiceApp& app, std::ostream& out);
  ~HeadlessAgent();

  // Binds 0.0.0.0:port and serves on a background thread. When the port
  // cannot be bound, one line says so and it returns false: the caller ends
  // the process with kExitPortUnavailable.
  bool start(std::int64_t port);

  // Blocks until SIGINT or SIGTERM, then ends the process at once with code
  // 0 (requests still at a spooler are not waited for).
  [[noreturn]] void run_until_signalled();

 private:
  std::ostream& out_;
  HttpServer server_;
  std::thread serving_;
};

}  // namespace kirna::service
