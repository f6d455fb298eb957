// Print settings of a PDF note: the comma-separated words a client sends
// (SumatraPDF's print-setting words), read into what the GDI printer acts on.
// Pure; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kirna::pdf {

enum class Orientasi { portrait, landscape };
enum class Skala { shrink, fit, noscale };

struct PdfOptions {
  std::optional<Orientasi> orientasi;  // none: the printer's own orientation
  Skala skala = Skala::shrink;
  std::optional<std::string> kertas;   // a name of KODE_KERTAS; none: the printer's own paper
  bool operator==(const PdfOptions&) const = default;
};

// Paper names and the DEVMODE dmPaperSize codes they select (DMPAPER_*).
inline constexpr std::array<std::pair<std::string_view, short>, 9> KODE_KERTAS{{
    {"letter", 1},
    {"tabloid", 3},
    {"legal", 5},
    {"statement", 6},
    {"a3", 8},
    {"a4", 9},
    {"a5", 11},
    {"a2", 66},
    {"a6", 70},
}};

// DEVMODE dmFields bits of the two fields the settings may change (the
// values of windows.h's DM_ORIENTATION and DM_PAPERSIZE).
inline constexpr std::uint32_t DM_ORIENTATION = 1;
inline constexpr std::uint32_t DM_PAPERSIZE = 2;

// The dmPaperSize code of a paper name of KODE_KERTAS (exact, lower-case
// name); nothing for any other name.
std::optional<short> kode_kertas(std::string_view name);

// The settings text as tokens: split at every comma (an empty text is one
// empty token), each token without surrounding Unicode white space and in
// lower case. Order and repetitions stay.
std::vector<std::string> settings_tokens(std::string_view print_settings);

// Reads the settings: "portrait"/"landscape" set orientasi, "noscale"/
// "shrink"/"fit" set skala, "paper=<name of KODE_KERTAS>" sets kertas; a
// later word overrides an earlier one of the same kind, every other word is
// ignored. Never fails.
PdfOptions baca_pengaturan(std::string_view print_settings);

}  // namespace kirna::pdf
