#include "text/money.h"

#include <charconv>
#include <cmath>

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

}  // namespace

std::string fmt_rupiah(const Json& value) {
  double d;
  return money_value(value, d) ? fmt_rupiah(d) : std::string("0");
}

std::string fmt_rupiah(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Fixed notation with no decimals rounds the exact binary value, an exact
  // half to the even neighbour, and writes every digit of large values.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
  std::string_view digits(buf, static_cast<std::size_t>(res.ptr - buf));

  std::string out;
  const bool negative = digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out.push_back('-');
  const std::size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits.substr(0, head));
  for (std::size_t i = head; i < digits.size(); i += 3) {
    out.push_back('.');
    out.append(digits.substr(i, 3));
  }
  return out;
}

std::string number_text(double value) {
  // %g in the C locale, without printf's dependence on the process locale.
  // Every NaN is written "nan", whatever its sign bit.
  if (std::isnan(value)) return "nan";
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  return std::string(buf, res.ptr);
}

}  // namespace kirna::text
