#include "settings/startup.h"

#include <exception>

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "settings/printer_table.h"

namespace kirna::settings {

StartupReport startup_in(const std::filesystem::path& dir) {
  set_app_dir(dir);
  StartupReport report;
  report.app_dir = dir;
  report.config = load_config_checked(/*read_past_bad_port=*/true);
  // The file holds the API token; one left world-readable by an older
  // version is narrowed now rather than at the next save.
  platform::restrict_to_owner(config_path());
  token_bootstrap(/*write_back=*/report.config != ConfigLoad::unreadable);
  load_printers();
  detect_mode();
  return report;
}

StartupReport startup(const char* argv0) {
  std::filesystem::path program;
  try {
    program = platform::running_program_path();
  } catch (const std::exception&) {
    std::error_code ec;
    program = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  }
  set_program_path(program);
  return startup_in(program.parent_path());
}

}  // namespace kirna::settings
