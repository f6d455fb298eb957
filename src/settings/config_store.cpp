/*
 * Defines CFG and the two process paths; the paths share one mutex, so any thread may read or set
 * them.
 */
#include <mutex>

#include "settings/config.h"

namespace kirna::settings {

ConfigStore CFG;

namespace {
std::mutex g_paths_mutex;
// Until set_app_dir runs, config.ini is looked up relative to the working directory.
std::filesystem::path g_app_dir = ".";
std::filesystem::path g_program_path;
}  // namespace

void set_app_dir(const std::filesystem::path& dir) {
  std::lock_guard lock(g_paths_mutex);
  g_app_dir = dir;
}
std::filesystem::path app_dir() {
  std::lock_guard lock(g_paths_mutex);
  return g_app_dir;
}
void set_program_path(const std::filesystem::path& path) {
  std::lock_guard lock(g_paths_mutex);
  g_program_path = path;
}
std::filesystem::path program_path() {
  std::lock_guard lock(g_paths_mutex);
  return g_program_path;
}
std::filesystem::path config_path() { return app_dir() / "config.ini"; }

}  // namespace kirna::settings
