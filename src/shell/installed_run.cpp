/*
 * Tells an installed run by a marker file beside the program; a failed check counts as not
 * installed.
 */
#include "shell/installed_run.h"

namespace kirna::shell {

bool installed_run(const std::filesystem::path& program) {
  std::error_code error;
  return std::filesystem::is_regular_file(program.parent_path() / kInstalledMarker, error);
}

}  // namespace kirna::shell
