// The print settings a PDF note request may pass on: SumatraPDF's
// print-setting words. Whatever else a client sends is dropped before the
// settings reach either PDF engine. Pure; thread-safe.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kirna::pdf {

// Words kept as they are.
inline constexpr std::array<std::string_view, 11> DIIZINKAN{
    "fit",    "shrink",      "noscale",     "portrait", "landscape",  "duplex",
    "duplexlong", "duplexshort", "simplex", "color",    "monochrome",
};

// Paper names kept after "paper=".
inline constexpr std::array<std::string_view, 9> KERTAS{
    "a2", "a3", "a4", "a5", "a6", "legal", "letter", "tabloid", "statement",
};

// Splits at commas, trims and lower-cases each token (settings_tokens), keeps
// the words of DIIZINKAN and "paper=<name of KERTAS>" in their order and
// repetitions, and joins the kept ones with commas; empty when none is kept.
std::string filter_print_settings(std::string_view print_settings);

}  // namespace kirna::pdf
