#include "service/classify_win_error.h"

#include <algorithm>
#include <cctype>

namespace kirna::service {

std::string _classify_win_error(std::string_view failure_text) {
  std::string text(failure_text);
  // Byte-wise ASCII lower-casing: the keys are ASCII and UTF-8 bytes of other
  // letters never look like ASCII ones.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  auto has = [&text](std::string_view key) { return text.find(key) != std::string::npos; };

  if (has("not found") || has("tidak ditemukan") || has("1801")) return "PRINTER_NOT_FOUND";
  if (has("offline") || has("not ready") || has("tidak siap")) return "PRINTER_OFFLINE";
  if (has("access") && has("denied")) return "PERMISSION_DENIED";
  if (has("timeout") || has("timed out")) return "TIMEOUT";
  return "UNKNOWN";
}

std::string _classify_win_error(const std::exception& failure) { return _classify_win_error(failure.what()); }

}  // namespace kirna::service
