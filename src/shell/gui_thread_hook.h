// The window hook of the desktop agent: request threads call log and
// add_history, and each call runs on the GUI thread while the caller waits,
// also while a modal box is open (the box's own event loop runs it). Calls
// made on the GUI thread run at once. Showing the window is queued and not
// waited for.
//
// Thread-safety: every method may be called from any thread. detach() runs
// on the GUI thread when the window goes away; calls after it are skipped and
// callers still waiting are released.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <QObject>

#include "service/window_hook.h"

namespace kirna::shell {

class AgentApp;

class GuiThreadHook : public service::WindowHook {
 public:
  // Made on the GUI thread, which is the thread `app` lives on.
  explicit GuiThreadHook(AgentApp& app);
  ~GuiThreadHook() override;

  void log(const std::string& message) override;
  void add_history(const std::string& time, const std::string& type, const std::string& printer,
                   const std::string& info, const std::optional<nlohmann::json>& raw_data) override;
  void tampilkan() override;

  void detach();

 private:
  // Runs `call` on the GUI thread and returns when it has run (or will never
  // run because the window went away).
  void run_and_wait(std::function<void(AgentApp&)> call);

  std::mutex mutex_;          // guards app_ and context_, never held while waiting
  AgentApp* app_;             // null once detached
  QObject* context_;          // GUI-thread object that carries the queued calls
};

}  // namespace kirna::shell
