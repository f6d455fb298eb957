/*
 * Keeps only the allowed print-setting tokens, in their order, and joins them again with commas.
 * Tokens come from settings_tokens, so matching is done on trimmed, lower-case text.
 */
#include "pdf/settings_filter.h"

#include <algorithm>

#include "pdf/pdf_options.h"

namespace kirna::pdf {

namespace {

constexpr std::string_view kPaperPrefix = "paper=";

// A word of DIIZINKAN, or "paper=" followed by a name of KERTAS; "paper=" alone or "paper=b5" is
// dropped.
bool allowed(std::string_view token) {
  if (std::ranges::find(DIIZINKAN, token) != DIIZINKAN.end()) return true;
  if (!token.starts_with(kPaperPrefix)) return false;
  return std::ranges::find(KERTAS, token.substr(kPaperPrefix.size())) != KERTAS.end();
}

}  // namespace

// Empty tokens never match and vanish: " Fit,,staple, PAPER=A4" becomes "fit,paper=a4".
std::string filter_print_settings(std::string_view print_settings) {
  std::string kept;
  for (const std::string& token : settings_tokens(print_settings)) {
    if (!allowed(token)) continue;
    if (!kept.empty()) kept += ',';
    kept += token;
  }
  return kept;
}

}  // namespace kirna::pdf
