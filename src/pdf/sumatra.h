// SumatraPDF, the outside PDF viewer that prints a note when the agent's own
// GDI printer cannot: where it is looked for and how it is started.
//
// Thread-safety: the candidate list is built once (init_sumatra_kandidat at
// start-up, or the first call of SUMATRA_KANDIDAT) and read-only afterwards;
// the other functions are pure apart from reading settings and the disk.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kirna::pdf {

// SumatraPDF is killed and the request answered 504 after this long.
inline constexpr std::chrono::seconds SUMATRA_BATAS_WAKTU{90};

inline constexpr const char* kSumatraTidakDitemukan =
    "SumatraPDF tidak ditemukan. Taruh SumatraPDF.exe di folder Print Agent, atau isi SumatraPath di config.ini.";

// The places SumatraPDF is looked for, in order: the application directory,
// its "sumatrapdf" folder, both Program Files folders, and
// %LOCALAPPDATA%\SumatraPDF (the text stays unexpanded when `localappdata`
// is null, so it never names an existing file).
std::vector<std::filesystem::path> buat_sumatra_kandidat(const std::filesystem::path& app_dir,
                                                         const char* localappdata);

// Builds SUMATRA_KANDIDAT from the application directory and the
// environment; later calls change nothing.
void init_sumatra_kandidat();
const std::vector<std::filesystem::path>& SUMATRA_KANDIDAT();

// `sumatra_path` (the SumatraPath setting) when it is not empty and exists,
// else the first candidate that exists, else nothing.
std::optional<std::filesystem::path> cari_sumatra(const std::string& sumatra_path,
                                                  const std::vector<std::filesystem::path>& kandidat);
// The same with the current setting and SUMATRA_KANDIDAT.
std::optional<std::filesystem::path> cari_sumatra();

// SumatraPDF's arguments: "-print-to" <printer> (or "-print-to-default" when
// `printer` is empty), "-print-settings" <settings> when there are any, then
// "-silent", "-exit-when-done" and the file.
std::vector<std::string> sumatra_args(const std::string& printer, const std::string& kept_settings,
                                      const std::string& file);

}  // namespace kirna::pdf
