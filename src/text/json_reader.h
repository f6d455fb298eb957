// The one JSON reader for text that comes from outside the agent: request
// bodies and printers.json.
//
// nlohmann's parser is iterative, but copying, dumping and comparing a parsed
// value recurse once per level of nesting, so a value nested tens of
// thousands deep would overflow the stack far from where it was read. Text
// nested deeper than kMaxJsonDepth therefore counts as text that does not
// parse.
//
// An integer literal too large for 64 bits is kept as a string holding its
// exact decimal digits instead of being rounded to a double: two distinct
// ids such as 99999999999999999999 and 100000000000000000000 would otherwise
// both read back as 1e+20. Field text gives the digits unchanged; field
// number and whole number read them by their string rules.
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kirna::text {

// Arrays and objects open at once; a top-level [] is depth 1.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The value of a whole JSON text (UTF-8, nothing but blanks after it), or
// nothing when the text is not JSON or is nested deeper than kMaxJsonDepth.
// When `error` is given it receives a short description of the failure.
std::optional<nlohmann::json> read_json(std::string_view text, std::string* error = nullptr);

}  // namespace kirna::text
