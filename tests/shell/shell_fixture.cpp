/*
 * Builds a throwaway shell environment for tests: a temporary directory with a folder spooler
 * holding printers Kasir (the default) and Gudang, a config.ini on a free loopback port, reset
 * settings, cleared print history and registered agent routes. make_window then builds an AgentApp
 * on that sandbox, optionally serving its routes, recording exit codes and using in-memory
 * autostart. log_messages and when_modal let tests read the log and answer dialogs.
 */
#include "shell_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <QPlainTextEdit>
#include <QTimer>

#include "platform/spooler.h"
#include "service/agent_routes.h"
#include "settings/config.h"
#include "settings/startup.h"
#include "shell/print_history.h"

namespace kirna::testing {

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zeroed sin_port asks the kernel to choose a free port, which getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

ShellSandbox::ShellSandbox() : port_(free_loopback_port()) {
  const std::filesystem::path spool = spool_dir();
  std::filesystem::create_directories(spool / "Kasir");
  std::filesystem::create_directories(spool / "Gudang");
  std::ofstream(spool / ".default") << "Kasir";
  ::setenv("KIRNA_SPOOLER", ("folder:" + spool.string()).c_str(), 1);
  platform::set_spooler(platform::make_spooler_from_env());

  // CFG is reset to defaults before startup_in so values set by an earlier sandbox don't carry
  // over.
  std::ofstream(dir() / "config.ini") << "[DEFAULT]\nagentport = " << port_ << "\nprinterstruk = Kasir\n";
  settings::CFG.replace(settings::Settings{});
  settings::startup_in(dir());
  settings::set_program_path(program());
  shell::PRINT_HISTORY.clear();
  service::add_agent_routes(routes);
}

ShellSandbox::~ShellSandbox() { shell::PRINT_HISTORY.clear(); }

std::filesystem::path ShellSandbox::dir() const { return temp_.path().toStdString(); }
std::filesystem::path ShellSandbox::spool_dir() const { return dir() / "spool"; }
std::filesystem::path ShellSandbox::program() const { return dir() / "kirna-print-agent"; }

std::unique_ptr<shell::AgentApp> ShellSandbox::make_window(QMainWindow& root, bool serve, bool installed) {
  shell::ShellOptions options;
  options.service = serve ? &routes : nullptr;
  // Records the exit code instead of ending the process, so tests can check exit_code.
  options.end_process = [this](int code) { exit_code = code; };
  options.autostart = std::make_unique<MemoryAutostart>(autostart);
  options.installed = installed;
  return std::make_unique<shell::AgentApp>(root, std::move(options));
}

QStringList log_messages(const shell::AgentApp& app) {
  QStringList messages;
  for (const QString& line : app.log_area->toPlainText().split('\n', Qt::SkipEmptyParts)) {
    // Drops the fixed-width timestamp: "[HH:MM:SS] " is 11 characters, so "[09:12:04] hi" becomes
    // "hi".
    messages << line.mid(QString("[HH:MM:SS] ").size());
  }
  return messages;
}

QPointer<QTimer> when_modal(std::function<void(QWidget*)> answer, int limit_ms) {
  auto* timer = new QTimer(qApp);
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, answer, limit_ms] {
    *waited += 20;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      // deleteLater because this runs inside the timer's own timeout signal.
      timer->deleteLater();
      answer(modal);
    } else if (*waited > limit_ms) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
  return timer;
}

}  // namespace kirna::testing
