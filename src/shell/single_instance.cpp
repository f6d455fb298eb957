/*
 * Decides at startup whether another agent answers on the configured port, and so whether this
 * process should stop.
 */
#include "shell/single_instance.h"

#include <QMessageBox>

#include "service/instance_probe.h"
#include "settings/config.h"

namespace kirna::shell {

bool agent_sudah_jalan() {
  const std::int64_t port = settings::CFG.get(&settings::Settings::PORT);
  const service::RunningAgent running = service::probe_running_agent(port);
  if (!running.answered) return false;
  // The agent answered but could not show its window: warn the user, then still report it as
  // running.
  if (!running.shown) {
    try {
      // No main window behind it: this process has none yet.
      QMessageBox::warning(nullptr, settings::APP_NAME,
                           QString::fromStdString(service::already_running_text(running.version, port)));
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

}  // namespace kirna::shell
