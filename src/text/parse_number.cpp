// Text to number, independent of the process locale (Qt sets the user's
// locale at start-up, which would change what strtod takes as decimal mark).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "text/field.h"
#include "text/utf8.h"

namespace kirna::text {

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Strips one leading "+" or "-"; tells which it was.
bool take_sign(std::string_view& text) {
  if (text.empty()) return false;
  if (text.front() == '-') {
    text.remove_prefix(1);
    return true;
  }
  if (text.front() == '+') text.remove_prefix(1);
  return false;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower_word[i]) return false;
  }
  return true;
}

// Checks the decimal grammar: digits with an optional "." (at least one
// digit in all), then an optional exponent "e" with optional sign and digits.
// Fills the scientific exponent of the first significant digit, which tells
// an overflow from an underflow when the value does not fit a double.
bool is_decimal_literal(std::string_view text, long& magnitude) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::size_t mantissa_digits = 0;
  long int_digits = 0;
  long first_significant = -1;  // position among the mantissa digits
  long point_at = -1;
  for (; i < n; ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      if (c != '0' && first_significant < 0) first_significant = static_cast<long>(mantissa_digits);
      ++mantissa_digits;
    } else if (c == '.' && point_at < 0) {
      point_at = static_cast<long>(mantissa_digits);
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  int_digits = point_at < 0 ? static_cast<long>(mantissa_digits) : point_at;
  long exponent = 0;
  if (i < n) {
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == n) return false;
    for (; i < n; ++i) {
      if (!is_digit(text[i])) return false;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  magnitude = first_significant < 0 ? 0 : int_digits - first_significant - 1 + exponent;
  return true;
}

}  // namespace

bool parse_decimal(std::string_view text, double& out) {
  text = utf8::trim_view(text);
  const bool negative = take_sign(text);
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;

  double value;
  if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_ascii_case(text, "nan")) {
    out = std::numeric_limits<double>::quiet_NaN();  // a NaN carries no sign
    return true;
  } else {
    long magnitude = 0;
    if (!is_decimal_literal(text, magnitude)) return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
      value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
      return false;
    }
  }
  out = negative ? -value : value;
  return true;
}

bool parse_whole(std::string_view text, std::int64_t& out) {
  text = utf8::trim_view(text);
  std::string_view digits = text;
  take_sign(digits);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (!is_digit(c)) return false;
  }
  // from_chars takes "-" but not "+", so hand it the text from the digits on
  // when the sign is a plus.
  const char* first = text.front() == '+' ? digits.data() : text.data();
  std::int64_t value;
  const auto res = std::from_chars(first, text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  out = value;
  return true;
}

bool parse_whole_saturated(std::string_view text, std::int64_t& out) {
  if (parse_whole(text, out)) return true;
  // parse_whole refuses a well-formed literal only for its size.
  std::string_view digits = utf8::trim_view(text);
  const bool negative = take_sign(digits);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return false;
  out = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return true;
}

}  // namespace kirna::text
