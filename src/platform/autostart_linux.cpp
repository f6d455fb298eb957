// XDG autostart: a desktop entry in the user's autostart folder, started by
// the desktop session at login.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/autostart.h"
#include "platform/desktop_entry.h"

namespace kirna::platform {

namespace {

namespace fs = std::filesystem;

constexpr char kEntryName[] = "KirnaPOS_Agent.desktop";

std::string reason(int err) { return std::strerror(err); }

[[noreturn]] void fail(const char* what, const fs::path& path, int err) {
  throw AutostartError(std::string(what) + " " + path.string() + ": " + reason(err));
}

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset,
// empty or relative (the base directory rules ignore relative values).
fs::path autostart_dir() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') return fs::path(config_home) / "autostart";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    throw AutostartError("Tidak bisa menentukan folder autostart: HOME tidak diatur");
  }
  return fs::path(home) / ".config" / "autostart";
}

// Creates the missing folders of `dir` with 0700, as the base directory rules
// ask for a configuration folder the user does not have yet.
void make_dirs(const fs::path& dir) {
  fs::path partial;
  for (const fs::path& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    fail("Tidak bisa membuat folder", dir, errno);
  }
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) fail("Tidak bisa membuat folder", dir, errno);
  if (!S_ISDIR(st.st_mode)) fail("Tidak bisa membuat folder", dir, ENOTDIR);
}

std::string entry_text(const fs::path& program) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Kirna Print Agent\n"
      "Comment=Agen cetak Kirna POS, menyala saat login\n";
  text += "Exec=" + desktop_entry::exec_for(program.native()) + "\n";
  std::error_code ec;
  const fs::path icon = program.parent_path() / "app.ico";
  if (fs::is_regular_file(icon, ec)) text += "Icon=" + desktop_entry::escape_string(icon.native()) + "\n";
  text +=
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return text;
}

class XdgAutostart : public Autostart {
 public:
  std::optional<fs::path> registered_path() const override {
    try {
      std::ifstream file(autostart_dir() / kEntryName, std::ios::binary);
      if (!file) return std::nullopt;
      std::ostringstream content;
      content << file.rdbuf();
      if (file.bad()) return std::nullopt;
      const std::string text = content.str();
      // An entry the user switched off in the session's settings, or hid to
      // cancel a system-wide one, does not start the agent.
      if (desktop_entry::value_of(text, "Hidden") == "true") return std::nullopt;
      if (desktop_entry::value_of(text, "X-GNOME-Autostart-enabled") == "false") return std::nullopt;
      const std::optional<std::string> exec = desktop_entry::value_of(text, "Exec");
      if (!exec) return std::nullopt;
      std::optional<std::string> program = desktop_entry::program_of_exec(*exec);
      if (!program) return std::nullopt;
      return fs::path(std::move(*program));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  void enable(const fs::path& program) override {
    const fs::path dir = autostart_dir();
    make_dirs(dir);
    const fs::path target = dir / kEntryName;
    const fs::path temporary = dir / ("." + std::string(kEntryName) + "." + std::to_string(::getpid()) + ".tmp");
    try {
      write_file(temporary, entry_text(program));
      replace_file(temporary, target);
    } catch (const std::system_error& e) {
      ::unlink(temporary.c_str());
      throw AutostartError("Tidak bisa menulis " + target.string() + ": " + e.code().message());
    } catch (const std::runtime_error& e) {
      ::unlink(temporary.c_str());
      throw AutostartError("Tidak bisa menulis " + target.string() + ": " + e.what());
    }
  }

  // A file that is not there is nothing to remove. One that stays because
  // the folder refuses the change is reported: the agent would otherwise
  // still start at login while the window says it does not.
  void disable() override {
    const fs::path target = autostart_dir() / kEntryName;
    if (::unlink(target.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return;
    fail("Tidak bisa menghapus", target, errno);
  }
};

}  // namespace

std::unique_ptr<Autostart> make_autostart() { return std::make_unique<XdgAutostart>(); }

}  // namespace kirna::platform
