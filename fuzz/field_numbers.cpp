// Number text: the decimal and whole-number parsers on any text, the field
// readers on that text as a JSON string, and the round trip of float text.
// Also reads the first eight bytes as a double, so float text sees every
// kind of value (subnormals, huge exponents, NaN payloads).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "support/check.h"
#include "text/field.h"
#include "text/money.h"

namespace {

namespace text = kirna::text;

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// Float text reads back as the same value.
void check_float_text(double value) {
  const std::string t = text::float_text(value);
  double back = 0;
  FUZZ_CHECK(text::parse_decimal(t, back));
  FUZZ_CHECK(same_double(back, value));

  // Money text is the value rounded half to even (the default rounding mode
  // of nearbyint), grouped by full stops.
  std::string money = text::fmt_rupiah(value);
  std::erase(money, '.');
  double money_value = 0;
  FUZZ_CHECK(text::parse_decimal(money, money_value));
  FUZZ_CHECK(same_double(money_value, std::nearbyint(value)));

  // Number text has six significant digits.
  double shown = 0;
  FUZZ_CHECK(text::parse_decimal(text::number_text(value), shown));
  if (std::isfinite(value)) {
    FUZZ_CHECK(std::fabs(shown - value) <= std::fabs(value) * 6e-6);
  } else {
    FUZZ_CHECK(same_double(std::fabs(shown), std::fabs(value)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Failed parses leave the output untouched.
  constexpr double kUntouched = 12345.5;
  constexpr std::int64_t kUntouchedWhole = -777;
  double decimal = kUntouched;
  std::int64_t whole = kUntouchedWhole;
  const bool is_decimal = text::parse_decimal(input, decimal);
  const bool is_whole = text::parse_whole(input, whole);
  if (!is_decimal) FUZZ_CHECK(decimal == kUntouched);
  if (!is_whole) FUZZ_CHECK(whole == kUntouchedWhole);

  // Every integer literal that fits is a decimal literal of the same value
  // (both round to the nearest double).
  if (is_whole) FUZZ_CHECK(is_decimal && decimal == static_cast<double>(whole));
  if (is_decimal) check_float_text(decimal);

  // The field readers on the same text as a JSON string agree.
  const text::Json json(std::string{input});
  std::optional<double> number;
  try {
    number = text::field_number(json);
  } catch (const text::FieldError& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
  }
  std::optional<std::int64_t> field_whole;
  try {
    field_whole = text::whole_number(json);
  } catch (const text::FieldError& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
  }
  FUZZ_CHECK(number.has_value() == is_decimal);
  if (number) FUZZ_CHECK(same_double(*number, decimal));
  FUZZ_CHECK(field_whole.has_value() == is_whole);
  if (field_whole) FUZZ_CHECK(*field_whole == whole);
  FUZZ_CHECK(text::fmt_rupiah(json) == (is_decimal ? text::fmt_rupiah(decimal) : std::string("0")));

  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    check_float_text(bits);
    FUZZ_CHECK(text::field_text(text::Json(bits)) == text::float_text(bits));
  }
  return 0;
}
