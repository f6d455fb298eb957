// What the window tests share: a private application directory with default
// settings and a folder spooler, a free port, a fresh print history, and a
// way to answer the modal boxes the window opens.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/autostart.h"
#include "service/service_app.h"
#include "shell/agent_app.h"

namespace kirna::testing {

// An Autostart kept in memory, with a switch that makes every write fail.
class MemoryAutostart : public platform::Autostart {
 public:
  struct State {
    std::optional<std::filesystem::path> registered;
    bool fail_writes = false;
    int writes = 0;
  };
  explicit MemoryAutostart(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::optional<std::filesystem::path> registered_path() const override { return state_->registered; }
  void enable(const std::filesystem::path& program) override {
    ++state_->writes;
    if (state_->fail_writes) throw platform::AutostartError("Access is denied. (5)");
    state_->registered = program;
  }
  void disable() override {
    ++state_->writes;
    if (state_->fail_writes) throw platform::AutostartError("Access is denied. (5)");
    state_->registered.reset();
  }

 private:
  std::shared_ptr<State> state_;
};

// A private application directory (config.ini defaults, a folder spooler
// with the printers "Kasir" and "Gudang") for one test.
class ShellSandbox {
 public:
  ShellSandbox();
  ~ShellSandbox();

  std::filesystem::path dir() const;
  std::filesystem::path spool_dir() const;
  // The program path the window registers for autostart.
  std::filesystem::path program() const;
  int port() const { return port_; }

  // A window on the agent's routes (served on port()), with autostart kept
  // in `autostart`, not installed unless said, and end_process recorded.
  std::unique_ptr<shell::AgentApp> make_window(QMainWindow& root, bool serve = true, bool installed = false);

  std::shared_ptr<MemoryAutostart::State> autostart = std::make_shared<MemoryAutostart::State>();
  std::optional<int> exit_code;  // what a confirmed exit asked for
  service::ServiceApp routes;

 private:
  QTemporaryDir temp_;
  int port_;
};

// A free TCP port on 127.0.0.1 (bound, read, released).
int free_loopback_port();

// The lines of the window's live log, without their "[HH:MM:SS] " stamps.
QStringList log_messages(const shell::AgentApp& app);

// Runs `answer` on the next modal widget as soon as one is open (polled on
// the GUI thread, so it works from inside exec()). Stops polling after
// `limit_ms` so a box that never opens does not hang a test. The poller
// belongs to the application; delete it to stop waiting for a box that may
// not come, so it cannot answer a later test's box.
QPointer<QTimer> when_modal(std::function<void(QWidget*)> answer, int limit_ms = 10000);

}  // namespace kirna::testing
