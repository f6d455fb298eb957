// Reading a request field as a number, with a client-facing error when the
// value cannot be read so.
#include <cmath>
#include <limits>

#include "text/columns.h"
#include "text/field.h"
#include "text/utf8.h"

namespace kirna::text {

namespace {

// Names the offending value in an error message; long texts are shortened so
// a message never echoes a whole request.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "objek";
    case Json::value_t::string: {
      const std::string& s = value.get_ref<const std::string&>();
      constexpr std::size_t kShown = 40;
      std::string shown = first_code_points(s, kShown);
      if (shown.size() < s.size()) shown += "...";
      return "teks \"" + shown + "\"";
    }
    default:
      return field_text(value);
  }
}

[[noreturn]] void fail_not_number(const Json& value) {
  throw FieldError("nilai " + describe(value) + " bukan angka");
}

[[noreturn]] void fail_not_whole(const Json& value) {
  throw FieldError("nilai " + describe(value) + " bukan bilangan bulat");
}

[[noreturn]] void fail_out_of_range(const Json& value) {
  throw FieldError("nilai " + describe(value) + " di luar jangkauan bilangan bulat");
}

// Sign and digits only: a literal that parse_whole refused for its size.
bool looks_like_integer(std::string_view text) {
  text = utf8::trim_view(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

double field_number(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::boolean:
      return value.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::string: {
      double out;
      if (parse_decimal(value.get_ref<const std::string&>(), out)) return out;
      fail_not_number(value);
    }
    default:
      fail_not_number(value);
  }
}

namespace {

// Whole number reading; a value beyond int64 fails, or with `saturate` gives
// the limit on its side.
std::int64_t read_whole(const Json& value, bool saturate) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const std::uint64_t u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(kMax)) {
        if (saturate) return kMax;
        fail_out_of_range(value);
      }
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
      const double d = std::trunc(value.get<double>());
      // 2^63 is exact as a double; anything at or beyond it does not fit.
      constexpr double kLimit = 9223372036854775808.0;
      if (std::isnan(d)) fail_not_whole(value);
      if (d >= kLimit || d < -kLimit) {
        if (saturate) return d > 0 ? kMax : kMin;
        fail_out_of_range(value);
      }
      return static_cast<std::int64_t>(d);
    }
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Json::value_t::string: {
      std::int64_t out;
      const std::string& text = value.get_ref<const std::string&>();
      if (parse_whole(text, out)) return out;
      if (looks_like_integer(text)) {
        if (saturate && parse_whole_saturated(text, out)) return out;
        fail_out_of_range(value);
      }
      fail_not_whole(value);
    }
    default:
      fail_not_whole(value);
  }
}

}  // namespace

std::int64_t whole_number(const Json& value) { return read_whole(value, /*saturate=*/false); }

std::int64_t whole_number_saturated(const Json& value) { return read_whole(value, /*saturate=*/true); }

bool is_empty(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return true;
    case Json::value_t::boolean:
      return !value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>() == 0;
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>() == 0;
    case Json::value_t::number_float:
      return value.get<double>() == 0.0;  // -0.0 too; NaN is not empty
    case Json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
      return value.empty();
    default:
      return true;
  }
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace kirna::text
