// Request bodies and the field rules. Input: the Content-Type value, LF, the
// body. The strict and lenient readers must agree with each other and with
// the content-type rule; every value of a body that reads must then follow
// the field rules (text, number, whole number, Empty) without any error but
// FieldError.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "service/json_body.h"
#include "support/check.h"
#include "support/request_json.h"
#include "text/field.h"

namespace {

using kirna::text::FieldError;
using kirna::text::Json;
namespace text = kirna::text;

// Unlike ==, NaN matches NaN here, and −0 differs from +0, so the round trips must keep the sign
// of zero too.
bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// Checks field_text for each scalar type. Booleans must read "True"/"False", null must read
// "None", and number text must read back to the same value.
void check_text(const Json& v) {
  const std::string t = text::field_text(v);
  switch (v.type()) {
    case Json::value_t::string:
      FUZZ_CHECK(t == v.get_ref<const std::string&>());
      break;
    // The text is parsed back instead of compared as a string, so any layout that parse_whole
    // accepts passes.
    case Json::value_t::number_integer: {
      std::int64_t back = 0;
      FUZZ_CHECK(text::parse_whole(t, back) && back == v.get<std::int64_t>());
      break;
    }
    case Json::value_t::number_unsigned:
      FUZZ_CHECK(t == std::to_string(v.get<std::uint64_t>()));
      break;
    case Json::value_t::number_float: {
      double back = 0;
      FUZZ_CHECK(text::parse_decimal(t, back) && same_double(back, v.get<double>()));
      break;
    }
    case Json::value_t::boolean:
      FUZZ_CHECK(t == (v.get<bool>() ? "True" : "False"));
      break;
    case Json::value_t::null:
      FUZZ_CHECK(t == "None");
      break;
    default:
      break;  // containers: checked once, for the whole body
  }
}

// A FieldError from either reader counts as "no value"; each JSON type then fixes which reader
// must succeed and with what value.
void check_numbers(const Json& v) {
  std::optional<double> number;
  try {
    number = text::field_number(v);
  } catch (const FieldError&) {
  }
  std::optional<std::int64_t> whole;
  try {
    whole = text::whole_number(v);
  } catch (const FieldError&) {
  }

  switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      FUZZ_CHECK(number && same_double(*number, v.get<double>()));
      break;
    case Json::value_t::boolean:
      // Both readers treat a boolean as 1 or 0.
      FUZZ_CHECK(number == (v.get<bool>() ? 1.0 : 0.0) && whole == (v.get<bool>() ? 1 : 0));
      break;
    case Json::value_t::string: {
      const std::string& s = v.get_ref<const std::string&>();
      double d = 0;
      std::int64_t n = 0;
      FUZZ_CHECK(number.has_value() == text::parse_decimal(s, d));
      if (number) FUZZ_CHECK(same_double(*number, d));
      FUZZ_CHECK(whole.has_value() == text::parse_whole(s, n));
      if (whole) FUZZ_CHECK(*whole == n);
      break;
    }
    // Null, arrays and objects give neither a number nor a whole number.
    default:
      FUZZ_CHECK(!number && !whole);
  }

  if (v.is_number_integer() && !v.is_number_unsigned()) FUZZ_CHECK(whole == v.get<std::int64_t>());
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.get<std::uint64_t>();
    // An unsigned value has a whole number only up to INT64_MAX: 2^63−1 has one, 2^63 has none.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      FUZZ_CHECK(whole == static_cast<std::int64_t>(u));
    } else {
      FUZZ_CHECK(!whole);
    }
  }
  if (v.is_number_float()) {
    const double t = std::trunc(v.get<double>());
    // A float's whole number is its truncation: −3.7 gives −3. The upper bound is exclusive, so
    // 2^63 gets none, and NaN fails both comparisons, so it gets none either.
    const bool fits = t >= -9223372036854775808.0 && t < 9223372036854775808.0;
    FUZZ_CHECK(whole.has_value() == fits);
    if (whole) FUZZ_CHECK(static_cast<double>(*whole) == t);
  }
  // A whole number and the same value read as a number are one value.
  if (whole && (v.is_string() || v.is_number_integer())) {
    FUZZ_CHECK(number && *number == static_cast<double>(*whole));
  }
}

void check_empty(const Json& v) {
  const bool empty = text::is_empty(v);
  FUZZ_CHECK(text::truth(v) == !empty);
  if (v.is_number_float() && std::isnan(v.get<double>())) FUZZ_CHECK(!empty);
  if (v.is_number()) FUZZ_CHECK(empty == (!std::isnan(v.get<double>()) && v.get<double>() == 0.0));
  if (v.is_string()) FUZZ_CHECK(empty == v.get_ref<const std::string&>().empty());
  if (v.is_array() || v.is_object()) FUZZ_CHECK(empty == v.empty());
}

// Every value of the document, without recursion (bodies may nest deeply).
void check_all_values(const Json& root) {
  // The cap bounds the time spent on one input; values beyond it go unchecked.
  constexpr std::size_t kMaxValues = 20000;
  std::vector<const Json*> pending{&root};
  for (std::size_t seen = 0; !pending.empty() && seen < kMaxValues; ++seen) {
    const Json* v = pending.back();
    pending.pop_back();
    check_text(*v);
    check_numbers(*v);
    check_empty(*v);
    if (v->is_object()) {
      for (const auto& [key, member] : v->items()) {
        // member takes a C string, so a key holding a NUL is cut short there and may not be found.
        FUZZ_CHECK(text::member(*v, key.c_str()) != nullptr || key.find('\0') != std::string::npos);
        pending.push_back(&member);
      }
    } else {
      // A value that is not an object never has members, whatever the name.
      FUZZ_CHECK(text::member(*v, "items") == nullptr);
      if (v->is_array()) {
        for (const Json& element : *v) pending.push_back(&element);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The content type runs up to the first LF; without one, the whole input is the content type and
  // the body is empty.
  const std::size_t eol = input.find('\n');
  const std::string content_type(input.substr(0, eol));
  const std::string_view body = eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
  // A NUL would end the c_str() passed below early, so such inputs are skipped, as are those with
  // a CR.
  if (content_type.find('\0') != std::string::npos || content_type.find('\r') != std::string::npos) return 0;

  const httplib::Request req = kirna::fuzz::json_request(body, content_type.c_str());
  const bool json_type = kirna::service::is_json_content_type(content_type);
  std::optional<Json> strict;
  try {
    strict = kirna::service::strict_json_body(req);
  } catch (const kirna::service::BodyError&) {
  }
  const std::optional<Json> lenient = kirna::service::lenient_json_body(req);

  if (!json_type) FUZZ_CHECK(!strict && !lenient);
  // lenient gives nothing where strict failed or read a JSON null; otherwise both must give the
  // same document.
  if (!strict || strict->is_null()) {
    FUZZ_CHECK(!lenient);
  } else {
    FUZZ_CHECK(lenient && *lenient == *strict);
  }
  if (!strict) return 0;

  check_all_values(*strict);
  // A list or object as field text is its compact JSON, which reads back.
  if (strict->is_structured()) {
    // With exceptions off, text that fails to parse gives a discarded value, which equals no
    // document.
    const Json back = Json::parse(text::field_text(*strict), nullptr, false);
    bool finite = true;
    std::vector<const Json*> pending{&*strict};
    while (!pending.empty() && finite) {
      const Json* v = pending.back();
      pending.pop_back();
      // NaN and infinities cannot be written as JSON numbers (nlohmann writes them as null), so
      // one of them anywhere skips the round-trip check.
      if (v->is_number_float() && !std::isfinite(v->get<double>())) finite = false;
      if (v->is_structured()) {
        for (const Json& child : *v) pending.push_back(&child);
      }
    }
    if (finite) FUZZ_CHECK(back == *strict);
  }
  return 0;
}
