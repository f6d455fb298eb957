// Start-up of the settings side: application directory, settings, token,
// restaurant printer table and mode of use. Runs once, before any other
// thread exists.
#pragma once

#include <filesystem>

#include "settings/config.h"

namespace kirna::settings {

struct StartupReport {
  std::filesystem::path app_dir;
  ConfigLoad config = ConfigLoad::missing;
};

// Sets the application directory from the running program's own path (or,
// when the system cannot tell, from argv0), then: load_config (reading past
// a mistyped AgentPort), token bootstrap (not written back when config.ini
// exists but could not be read), load_printers, detect_mode.
StartupReport startup(const char* argv0);

// The same steps for a given application directory (tests).
StartupReport startup_in(const std::filesystem::path& dir);

}  // namespace kirna::settings
