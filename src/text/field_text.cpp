#include <charconv>

#include "text/field.h"

namespace kirna::text {

namespace {

template <typename Int>
std::string integer_text(Int value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string field_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get_ref<const std::string&>();
    case Json::value_t::number_integer:
      return integer_text(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return integer_text(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return float_text(value.get<double>());
    case Json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case Json::value_t::null:
      return "None";
    default:
      // Arrays and objects are rare in text fields; their compact JSON is
      // readable and never fails (invalid UTF-8 is replaced, not thrown).
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace kirna::text
