#include <charconv>
#include <cmath>
#include <system_error>

#include "text/field.h"

namespace kirna::text {

namespace {

// Parts of std::to_chars' shortest scientific form, e.g. "-1.25e+16".
struct Scientific {
  bool negative = false;
  std::string_view digits_head;  // the digit before the point
  std::string_view digits_tail;  // the digits after it, maybe none
  int exponent = 0;
};

Scientific split_scientific(std::string_view s) {
  Scientific out;
  if (!s.empty() && s.front() == '-') {
    out.negative = true;
    s.remove_prefix(1);
  }
  const std::size_t e = s.find('e');
  std::string_view mantissa = s.substr(0, e);
  out.digits_head = mantissa.substr(0, 1);
  if (mantissa.size() > 2) out.digits_tail = mantissa.substr(2);
  std::string_view exp = s.substr(e + 1);
  const bool exp_negative = exp.front() == '-';
  exp.remove_prefix(1);  // to_chars always writes the exponent's sign
  std::from_chars(exp.data(), exp.data() + exp.size(), out.exponent);
  if (exp_negative) out.exponent = -out.exponent;
  return out;
}

}  // namespace

std::string float_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  char buf[64];
  // Whole values below 1e15 are the common case (amounts, quantities): write
  // them as integers with ".0", without the shortest-digits search.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char* p = buf;
    if (std::signbit(value)) *p++ = '-';  // keeps "-0.0"
    const auto whole = std::to_chars(p, buf + sizeof buf,
                                     static_cast<std::int64_t>(std::fabs(value)));
    std::string out(buf, whole.ptr);
    out.append(".0");
    return out;
  }
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const Scientific parts = split_scientific(sci);

  // Exponent form outside [1e-4, 1e16): to_chars already writes it with a
  // sign and at least two exponent digits, the way it is wanted.
  if (parts.exponent < -4 || parts.exponent >= 16) return std::string(sci);

  std::string out;
  out.reserve(32);
  if (parts.negative) out.push_back('-');
  if (parts.exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-parts.exponent - 1), '0');
    out.append(parts.digits_head);
    out.append(parts.digits_tail);
    return out;
  }
  // The head digit and as many tail digits as the exponent asks for go
  // before the point, padded with zeros; the rest (or "0") after it.
  const std::size_t tail_before_point = static_cast<std::size_t>(parts.exponent);
  out.append(parts.digits_head);
  if (parts.digits_tail.size() <= tail_before_point) {
    out.append(parts.digits_tail);
    out.append(tail_before_point - parts.digits_tail.size(), '0');
    out.append(".0");
  } else {
    out.append(parts.digits_tail.substr(0, tail_before_point));
    out.push_back('.');
    out.append(parts.digits_tail.substr(tail_before_point));
  }
  return out;
}

}  // namespace kirna::text
