// The classification of a spooler failure into the print API's error codes.
//
// Pure; thread-safe.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kirna::service {

// By the lower-cased failure text, the first match winning: "1801", "not
// found" or "tidak ditemukan" → PRINTER_NOT_FOUND; "offline", "not ready" or
// "tidak siap" → PRINTER_OFFLINE; "access" and "denied" → PERMISSION_DENIED;
// "timeout" or "timed out" → TIMEOUT; otherwise UNKNOWN.
std::string _classify_win_error(std::string_view failure_text);
std::string _classify_win_error(const std::exception& failure);

}  // namespace kirna::service
