// The classification of a spooler failure into the print API's error codes.
//
// Pure; thread-safe.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace kirna::service {

// By the lower-cased failure text, the first match winning: "1801", "not
// found" or "tidak ditemukan" → PRINTER_NOT_FOUND; "offline", "not ready" or
// "tidak siap" → PRINTER_OFFLINE; "access" and "denied" → PERMISSION_DENIED;
// "timeout" or "timed out" → TIMEOUT; otherwise UNKNOWN.
std::string _classify_win_error(std::string_view failure_text);

// A spooler failure (platform::SpoolerError) by its code first, so that the
// class does not depend on the language or wording of the system's message;
// a code without a class of its own, and every other failure, by its text as
// above.
std::string _classify_win_error(const std::exception& failure);

// The class of a Windows error code (or of a code the other backends use in
// the same meaning), or nullopt for a code that says nothing the clients
// could act on.
std::optional<std::string> error_class_of_code(long code);

}  // namespace kirna::service
