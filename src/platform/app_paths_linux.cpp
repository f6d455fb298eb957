/*
 * Finds the running program by reading the /proc/self/exe symlink; a failure becomes a
 * runtime_error carrying the system's message.
 */
#include <stdexcept>
#include <system_error>

#include "platform/app_paths.h"

namespace kirna::platform {

std::filesystem::path running_program_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("/proc/self/exe: " + ec.message());
  return exe;
}

}  // namespace kirna::platform
