// The window hook: how service code reaches the window (or the console when
// the agent runs headless) to write log lines and print history entries.
//
// Thread-safety: gui_instance()/set_gui_instance() may be called from any
// thread (an atomic shared pointer). Implementations of WindowHook must accept
// calls from any thread; log and add_history return when the call is done,
// tampilkan only queues the request.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace kirna::service {

class WindowHook {
 public:
  virtual ~WindowHook() = default;

  // Appends one line to the live log.
  virtual void log(const std::string& message) = 0;
  // Adds a print history entry. `time` is HH:MM:SS; `raw_data` is the
  // request body to reprint from, or nullopt for finished printer bytes.
  virtual void add_history(const std::string& time, const std::string& type, const std::string& printer,
                           const std::string& info, const std::optional<nlohmann::json>& raw_data) = 0;
  // Asks for the window to be shown; does not wait for it.
  virtual void tampilkan() = 0;
};

// The process's hook, or empty (then hook calls are skipped).
std::shared_ptr<WindowHook> gui_instance();
void set_gui_instance(std::shared_ptr<WindowHook> hook);

// Convenience for service code: each does nothing while no hook is set.
void hook_log(const std::string& message);
void hook_add_history(const std::string& time, const std::string& type, const std::string& printer,
                      const std::string& info, const std::optional<nlohmann::json>& raw_data);

// The local time of day as HH:MM:SS (24-hour).
std::string time_of_day();

// The hook of the headless agent: every log line goes to `out` as
// "[HH:MM:SS] message" and is flushed at once; history and showing a window
// have nowhere to go and are dropped.
class ConsoleHook : public WindowHook {
 public:
  explicit ConsoleHook(std::ostream& out);

  void log(const std::string& message) override;
  void add_history(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::optional<nlohmann::json>&) override {}
  void tampilkan() override {}

 private:
  std::mutex mutex_;  // keeps lines from different threads whole
  std::ostream& out_;
};

}  // namespace kirna::service
