/*
 * Splits print-setting text into trimmed, lower-case tokens and folds them from left to right into
 * PdfOptions. A paper name counts only when it appears in KODE_KERTAS.
 */
#include "pdf/pdf_options.h"

#include "text/columns.h"

namespace kirna::pdf {

namespace {

constexpr std::string_view kPaperPrefix = "paper=";

}  // namespace

std::optional<short> kode_kertas(std::string_view name) {
  // A linear, case-sensitive search over the table; callers pass tokens that are already
  // lower-cased.
  for (const auto& [paper, code] : KODE_KERTAS) {
    if (paper == name) return code;
  }
  return std::nullopt;
}

std::vector<std::string> settings_tokens(std::string_view print_settings) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = print_settings.find(',', start);
    // substr with npos takes the rest of the text. "a,,b" yields "a", "" and "b", and a trailing
    // comma yields a final empty token.
    const std::string_view token = print_settings.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    tokens.push_back(text::to_lower(text::trim(token)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return tokens;
}

PdfOptions baca_pengaturan(std::string_view print_settings) {
  PdfOptions options;
  for (const std::string& token : settings_tokens(print_settings)) {
    if (token == "portrait") {
      options.orientasi = Orientasi::portrait;
    } else if (token == "landscape") {
      options.orientasi = Orientasi::landscape;
    } else if (token == "noscale") {
      options.skala = Skala::noscale;
    } else if (token == "shrink") {
      options.skala = Skala::shrink;
    } else if (token == "fit") {
      options.skala = Skala::fit;
    } else if (token.starts_with(kPaperPrefix)) {
      const std::string_view name = std::string_view(token).substr(kPaperPrefix.size());
      // An unknown paper name leaves any earlier choice in place: "paper=a4,paper=b5" keeps "a4".
      if (kode_kertas(name)) options.kertas = std::string(name);
    }
  }
  return options;
}

}  // namespace kirna::pdf
