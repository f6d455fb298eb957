#include "service/classify_win_error.h"

#include <algorithm>
#include <cctype>

#include "platform/spooler.h"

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

std::optional<std::string> error_class_of_code(long code) {
  switch (code) {
    case 1801:  // ERROR_INVALID_PRINTER_NAME: the spooler knows no such printer
    case 1905:  // ERROR_PRINTER_DELETED
    case 3012:  // ERROR_PRINTER_NOT_FOUND
    case 67:    // ERROR_BAD_NET_NAME: no such printer share on the server
    case 53:    // ERROR_BAD_NETPATH: no such print server
      return "PRINTER_NOT_FOUND";
    case 21:    // ERROR_NOT_READY: queue stopped, printer offline
    case 28:    // ERROR_OUT_OF_PAPER
    case 1722:  // RPC_S_SERVER_UNAVAILABLE: the print spooler service is not running
      return "PRINTER_OFFLINE";
    case 5:     // ERROR_ACCESS_DENIED
      return "PERMISSION_DENIED";
    case 1460:  // ERROR_TIMEOUT
    case 121:   // ERROR_SEM_TIMEOUT
    case 258:   // WAIT_TIMEOUT
      return "TIMEOUT";
    default:
      return std::nullopt;
  }
}

std::string _classify_win_error(const std::exception& failure) {
  if (const auto* spooler_failure = dynamic_cast<const platform::SpoolerError*>(&failure)) {
    if (auto by_code = error_class_of_code(spooler_failure->code())) return *by_code;
  }
  return _classify_win_error(failure.what());
}

}  // namespace kirna::service
