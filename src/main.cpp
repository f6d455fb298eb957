// Entry point of the Kirna Print Agent.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <QTime>

#include "settings/config.h"
#include "settings/printer_table.h"
#include "settings/startup.h"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void request_stop(int) { g_stop.store(true); }

// One line of the log, as the window shows it: "[HH:MM:SS] message".
void log_line(const std::string& message) {
  const std::string time = QTime::currentTime().toString("HH:mm:ss").toStdString();
  std::printf("[%s] %s\n", time.c_str(), message.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kirna::settings;
  (void)argc;  // --headless is the only mode until the window exists

  startup(argc > 0 ? argv[0] : nullptr);

  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);

  log_line(std::string("🚀 Agent Started. ") + APP_NAME + " " + APP_VERSION + ", port " +
           std::to_string(CFG.get(&Settings::PORT)) + ", mode " + CFG.get(&Settings::MODE));
  const std::string printers_error = printers_file_error();
  if (!printers_error.empty()) {
    log_line("⚠️ " + printers_error + " — perbaiki/hapus berkasnya lalu Reload.");
  }

  while (!g_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
