// Reading fields of JSON request bodies by the rules every endpoint shares.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace kirna::text {

using Json = nlohmann::json;

// A field of a request that cannot be read the way it is wanted. The message
// is a short, client-facing description of what failed.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Field text: a string unchanged; an integer in decimal; a floating-point
// number in its shortest round-trip form with ".0" when whole and exponent
// form like 1e+16; true/false as "True"/"False"; null as "None". Arrays and
// objects (rare in text fields) give their compact JSON.
std::string field_text(const Json& value);

// The shortest decimal form of a double that reads back to the same value,
// ".0" appended to whole values, exponent form below 1e-4 and from 1e16 on
// ("1e+16", "1.5e-05", "inf", "nan").
std::string float_text(double value);

// Field number: a number unchanged, booleans as 1/0, a string parsed as a
// decimal number (blanks around it allowed). Anything else throws FieldError.
double field_number(const Json& value);

// Whole number: like field_number, but a float is truncated toward zero and a
// string must be an integer literal (optional sign, digits, blanks around).
std::int64_t whole_number(const Json& value);

// Whole number for fields that are held to a range anyway (copies, cpl): a
// value beyond 64 bits gives the int64 limit on its side instead of failing,
// so 1e300 or 99999999999999999999 clamp like any other large value. What is
// not a whole number still throws FieldError.
std::int64_t whole_number_saturated(const Json& value);

// Parses text as a decimal number (blanks around it allowed; exponent form,
// inf, infinity, nan in any case). No digit separators ("1_000"), no hex, no
// comma as decimal mark; independent of the process locale. Out-of-range
// values become +-inf or +-0. False when it is not one; `out` is then untouched.
bool parse_decimal(std::string_view text, double& out);

// Parses text as an integer literal: optional sign, decimal digits, blanks
// around it allowed. False when it is not one or does not fit; `out` is then
// untouched. "Blanks" in both parsers are Unicode white space, as in trim().
bool parse_whole(std::string_view text, std::int64_t& out);

// parse_whole, except that an integer literal beyond int64 gives the int64
// limit on its side instead of failing.
bool parse_whole_saturated(std::string_view text, std::int64_t& out);

// Empty: "", 0, 0.0 (and -0.0), false, null, [] and {}. NaN is not empty.
bool is_empty(const Json& value);

// Truth value: the opposite of is_empty.
inline bool truth(const Json& value) { return !is_empty(value); }

// The member `key` of an object, or nullptr when the value is no object or
// the member is absent.
const Json* member(const Json& object, const char* key);

}  // namespace kirna::text
