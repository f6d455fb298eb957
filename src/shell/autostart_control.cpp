// The Auto Start box and the self-registration at start.
#include <QCheckBox>

#include "platform/autostart.h"
#include "settings/config.h"
#include "shell/agent_app.h"
#include "shell/installed_run.h"

namespace kirna::shell {

using settings::CFG;
using settings::Settings;

namespace {

// The session start the box and its log line talk about.
#ifdef _WIN32
constexpr const char* kSessionPlatform = "Windows";
#else
// The name used on every non-Windows build.
constexpr const char* kSessionPlatform = "Linux";
#endif

}  // namespace

QString autostart_box_text() { return QString("Auto Start (%1)").arg(kSessionPlatform); }

QCheckBox* AgentApp::build_autostart_box() {
  autostart_var = new QCheckBox(autostart_box_text());
  // The click has already flipped the box, so toggle_autostart reads the new state. AUTO_START
  // follows the box even when the registration failed.
  connect(autostart_var, &QCheckBox::clicked, this, [this] {
    toggle_autostart();
    toggle_autostart_cfg();
  });
  show_autostart_state();
  return autostart_var;
}

platform::Autostart& AgentApp::autostart_store() {
  // The store is created on first use when none was supplied.
  if (!options_.autostart) options_.autostart = platform::make_autostart();
  return *options_.autostart;
}

void AgentApp::show_autostart_state() {
  // The box shows what the store holds, not the AUTO_START setting.
  autostart_var->setChecked(autostart_store().registered_path().has_value());
}

bool AgentApp::toggle_autostart() {
  try {
    if (autostart_var->isChecked()) {
      autostart_store().enable(settings::program_path());
    } else {
      autostart_store().disable();
    }
    return true;
  } catch (const std::exception& failure) {
    log(std::string("Registry Error: ") + failure.what());
    return false;
  }
}

void AgentApp::toggle_autostart_cfg() {
  CFG.set(&Settings::AUTO_START, autostart_var->isChecked());
  try {
    // A failed save is ignored; the value stays in CFG.
    settings::save_config();
  } catch (const std::exception&) {
    // The box has done its work; the setting reaches the file with the next save.
  }
}

// Registers only when AUTO_START is on, the run is the installed agent, and the store does not
// already name this program. It runs after build_autostart_box has created the box.
void AgentApp::register_autostart_at_start() {
  if (!CFG.get(&Settings::AUTO_START)) return;
  const std::filesystem::path program = settings::program_path();
  if (!options_.installed.value_or(installed_run(program))) return;
  if (autostart_store().registered_path() == program) return;
  // The box is ticked first, because toggle_autostart chooses between enable and disable from its
  // state.
  autostart_var->setChecked(true);
  if (toggle_autostart()) {
    log(std::string("Auto Start ") + kSessionPlatform + " dipasang (agent ikut menyala saat PC dinyalakan).");
  }
}

}  // namespace kirna::shell
