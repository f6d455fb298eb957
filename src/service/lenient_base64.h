// Lenient Base64, the decoding applied to Base64 text from clients: the
// standard alphabet with "=" padding; every other character is skipped
// (blanks, line breaks, also "-" and "_"); padding that completes a group of
// four ends the decoding.
//
// Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kirna::service {

// The decoded bytes, or nullopt when the text leaves an incomplete last
// group that no padding completes, or holds characters outside ASCII.
// Text without any alphabet character decodes to no bytes.
std::optional<std::string> decode_lenient_base64(std::string_view text);

// The same for a JSON value: anything but a string fails.
std::optional<std::string> decode_lenient_base64(const nlohmann::json& value);
// Exact overloads, so that text arguments do not read as a JSON value.
std::optional<std::string> decode_lenient_base64(const std::string& text);
std::optional<std::string> decode_lenient_base64(const char* text);

}  // namespace kirna::service
