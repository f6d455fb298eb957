/*
 * Finds SumatraPDF and builds its command line. The candidate list is computed once with call_once
 * into a file-scope vector, either at start-up or on the first SUMATRA_KANDIDAT call. cari_sumatra
 * checks the configured path first and then each candidate in order. sumatra_args puts the
 * printer, the settings and the flags before the file.
 */
#include "pdf/sumatra.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "settings/config.h"

namespace kirna::pdf {

namespace fs = std::filesystem;

std::vector<fs::path> buat_sumatra_kandidat(const fs::path& app_dir, const char* localappdata) {
  // Written with backslashes: these are Windows places, and on Linux they
  // simply never exist.
  const std::string local = localappdata != nullptr ? localappdata : "%LOCALAPPDATA%";
  return {
      app_dir / "SumatraPDF.exe",
      app_dir / "sumatrapdf" / "SumatraPDF.exe",
      fs::path("C:\\Program Files\\SumatraPDF\\SumatraPDF.exe"),
      fs::path("C:\\Program Files (x86)\\SumatraPDF\\SumatraPDF.exe"),
      fs::path(local + "\\SumatraPDF\\SumatraPDF.exe"),
  };
}

namespace {
std::once_flag kandidat_built;
std::vector<fs::path> kandidat;
}  // namespace

void init_sumatra_kandidat() {
  // call_once builds the list exactly once, and concurrent first callers wait until it is built.
  std::call_once(kandidat_built,
                 [] { kandidat = buat_sumatra_kandidat(settings::app_dir(), std::getenv("LOCALAPPDATA")); });
}

const std::vector<fs::path>& SUMATRA_KANDIDAT() {
  init_sumatra_kandidat();
  return kandidat;
}

std::optional<fs::path> cari_sumatra(const std::string& sumatra_path, const std::vector<fs::path>& daftar) {
  std::error_code ec;
  // Built from a u8string, so the setting's bytes are read as UTF-8 rather than in the system's
  // narrow code page.
  const fs::path setting(std::u8string(sumatra_path.begin(), sumatra_path.end()));
  // An error from exists, such as denied access, is reported through ec and counts as not found
  // instead of throwing; the same ec is reused for every check.
  if (!sumatra_path.empty() && fs::exists(setting, ec)) return setting;
  for (const fs::path& place : daftar) {
    if (fs::exists(place, ec)) return place;
  }
  return std::nullopt;
}

std::optional<fs::path> cari_sumatra() {
  return cari_sumatra(settings::CFG.get(&settings::Settings::SUMATRA_PATH), SUMATRA_KANDIDAT());
}

std::vector<std::string> sumatra_args(const std::string& printer, const std::string& kept_settings,
                                      const std::string& file) {
  std::vector<std::string> args;
  // With no printer named, Sumatra prints to the system default.
  if (printer.empty()) {
    args.push_back("-print-to-default");
  } else {
    args.push_back("-print-to");
    args.push_back(printer);
  }
  if (!kept_settings.empty()) {
    args.push_back("-print-settings");
    args.push_back(kept_settings);
  }
  args.push_back("-silent");
  args.push_back("-exit-when-done");
  // The file comes last, after every option.
  args.push_back(file);
  return args;
}

}  // namespace kirna::pdf
