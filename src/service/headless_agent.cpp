#include "service/headless_agent.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "service/window_hook.h"

namespace kirna::service {

namespace {

std::atomic<bool> g_signalled{false};

extern "C" void on_stop_signal(int) { g_signalled.store(true); }

bool has_display() {
#if defined(_WIN32)
  return true;
#else
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // QT_QPA_PLATFORM names where Qt draws (offscreen, vnc, …) without an X or
  // Wayland display.
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#endif
}

}  // namespace

bool wants_headless(const std::vector<std::string>& args, bool display) {
  return !display || std::find(args.begin(), args.end(), "--headless") != args.end();
}

bool wants_headless(int argc, char** argv) {
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  return wants_headless(args, has_display());
}

HeadlessAgent::HeadlessAgent(const ServiceApp& app, std::ostream& out) : out_(out), server_(app) {
  set_gui_instance(std::make_shared<ConsoleHook>(out_));
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
}

HeadlessAgent::~HeadlessAgent() {
  server_.stop();
  if (serving_.joinable()) serving_.join();
}

bool HeadlessAgent::start(std::int64_t port) {
  // AgentPort is any 64-bit number in config.ini; outside the TCP range it
  // would be narrowed to some other port.
  constexpr std::int64_t kLowestPort = 1;
  constexpr std::int64_t kHighestPort = 65535;
  const bool in_range = port >= kLowestPort && port <= kHighestPort;
  if (!in_range || !server_.bind("0.0.0.0", port)) {
    hook_log(port_unavailable_text(port));
    return false;
  }
  serving_ = std::thread([this] { server_.serve(); });
  return true;
}

void HeadlessAgent::run_until_signalled() {
  while (!g_signalled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  out_.flush();
  std::fflush(stdout);
  // Request threads may still be at a spooler; the process ends without them.
  std::_Exit(0);
}

}  // namespace kirna::service
