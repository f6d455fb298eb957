#include "text/money.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kirna::text {

namespace {

// Reads a value the money way; false when it cannot be read as a number.
bool money_value(const Json& value, double& out) {
  switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      out = value.get<double>();
      return true;
    case Json::value_t::boolean:
      out = value.get<bool>() ? 1.0 : 0.0;
      return true;
    case Json::value_t::string:
      return parse_decimal(value.get_ref<const std::string&>(), out);
    default:
      return false;
  }
}

// Below 2^52 every double's fraction is exact, so rounding can be done by
// hand; above it the slow path writes the exact value.
constexpr double kExactFractionLimit = 4503599627370496.0;

// Rounds to the nearest whole number, an exact half to the even neighbour.
double round_half_even(double value) {
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);
  const double step = value < 0 ? -1.0 : 1.0;
  if (fraction > 0.5) return whole + step;
  // |whole| < 2^52 here, so it converts to an integer exactly.
  if (fraction == 0.5 && (static_cast<std::int64_t>(whole) & 1) != 0) return whole + step;
  return whole;
}

void append_grouped(std::string& out, std::string_view digits) {
  const std::size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits.substr(0, head));
  for (std::size_t i = head; i < digits.size(); i += 3) {
    out.push_back('.');
    out.append(digits.substr(i, 3));
  }
}

}  // namespace

std::string fmt_rupiah(const Json& value) {
  double d;
  return money_value(value, d) ? fmt_rupiah(d) : std::string("0");
}

std::string fmt_rupiah(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  std::string out;
  if (std::fabs(value) < kExactFractionLimit) {
    const double rounded = round_half_even(value);
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf,
                                   static_cast<std::uint64_t>(std::fabs(rounded)));
    // A negative value keeps its sign even when it rounds to zero ("-0").
    if (std::signbit(value)) out.push_back('-');
    append_grouped(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    return out;
  }

  // Fixed notation with no decimals writes every digit of the exact value.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
  std::string_view digits(buf, static_cast<std::size_t>(res.ptr - buf));
  if (digits.front() == '-') {
    out.push_back('-');
    digits.remove_prefix(1);
  }
  append_grouped(out, digits);
  return out;
}

std::string number_text(double value) {
  // %g in the C locale, without printf's dependence on the process locale.
  // Every NaN is written "nan", whatever its sign bit.
  if (std::isnan(value)) return "nan";
  char buf[32];
  // Whole numbers below a million are written as integers by %g; that is
  // most quantities, so skip the general formatter for them.
  if (value == std::trunc(value) && std::fabs(value) < 1e6 && !(value == 0 && std::signbit(value))) {
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int32_t>(value));
    return std::string(buf, res.ptr);
  }
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  return std::string(buf, res.ptr);
}

}  // namespace kirna::text
