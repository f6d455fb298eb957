// The JSON reader for outside text: nesting up to the limit and no further,
// integer literals beyond 64 bits kept digit for digit, and everything else
// read as nlohmann's own parser reads it.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/field.h"
#include "text/json_reader.h"

namespace kirna::text {
namespace {

// `depth` arrays, one inside the other, around `inner`.
std::string nested_arrays(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// `depth` containers alternating object and array: {"a":[{"a":[ ... ]}]}.
std::string nested_mixed(std::size_t depth) {
  std::string open, close;
  for (std::size_t i = 0; i < depth; ++i) {
    open += i % 2 == 0 ? "{\"a\":" : "[";
    close += i % 2 == 0 ? '}' : ']';
  }
  return open + "1" + std::string(close.rbegin(), close.rend());
}

std::size_t depth_of(const Json& value) {
  std::size_t depth = 0;
  for (const Json* v = &value; v->is_array() || v->is_object(); ++depth) {
    if (v->empty()) return depth + 1;
    v = v->is_array() ? &v->front() : &v->begin().value();
  }
  return depth;
}

TEST(JsonReader, NestingUpToTheLimitIsRead) {
  for (const std::string& text : {nested_arrays(kMaxJsonDepth), nested_mixed(kMaxJsonDepth)}) {
    const std::optional<Json> value = read_json(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(depth_of(*value), kMaxJsonDepth);
  }
}

TEST(JsonReader, NestingPastTheLimitIsNotJson) {
  // One level over, and the tens of thousands that overflowed the stack when
  // the value was later copied or written as text.
  for (const std::string& text :
       {nested_arrays(kMaxJsonDepth + 1), nested_mixed(kMaxJsonDepth + 1), nested_arrays(60000, "1"),
        "{\"content\": " + nested_arrays(60000) + "}", "[" + nested_mixed(200000)}) {
    std::string error;
    EXPECT_FALSE(read_json(text, &error).has_value()) << text.substr(0, 40);
    EXPECT_EQ(error, "JSON bersarang lebih dari 512 tingkat");
  }
}

TEST(JsonReader, TextThatIsNotJsonIsRefusedWithTheParsersReason) {
  for (const std::string text : {"", "{", "[1,]", "{} x", "printers: dapur", "\"B\xE9\"", "1e400", "NaN"}) {
    std::string error;
    EXPECT_FALSE(read_json(text, &error).has_value()) << text;
    EXPECT_TRUE(error.starts_with("[json.exception.")) << text << ": " << error;
  }
}

struct BigIntegerCase {
  const char* literal;
  Json::value_t type;  // what the reader keeps
  std::int64_t saturated;  // whole_number_saturated of it
};

TEST(JsonReader, IntegersBeyondSixtyFourBitsKeepTheirExactDigits) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::vector<BigIntegerCase> cases = {
      {"99999999999999999999", Json::value_t::string, kMax},
      {"100000000000000000000", Json::value_t::string, kMax},
      {"-99999999999999999999", Json::value_t::string, kMin},
      {"18446744073709551616", Json::value_t::string, kMax},   // 2^64
      {"-9223372036854775809", Json::value_t::string, kMin},   // -2^63 - 1
      {"18446744073709551615", Json::value_t::number_unsigned, kMax},  // still held exactly
      {"-9223372036854775808", Json::value_t::number_integer, kMin},
  };
  for (const BigIntegerCase& c : cases) {
    const std::optional<Json> body = read_json(std::string("{\"job_id\": ") + c.literal + "}");
    ASSERT_TRUE(body.has_value()) << c.literal;
    const Json& value = (*body)["job_id"];
    EXPECT_EQ(value.type(), c.type) << c.literal;
    EXPECT_EQ(field_text(value), c.literal);
    EXPECT_EQ(whole_number_saturated(value), c.saturated) << c.literal;
    EXPECT_DOUBLE_EQ(field_number(value), std::stod(c.literal)) << c.literal;
  }
  EXPECT_NE(*read_json("99999999999999999999"), *read_json("100000000000000000000"));
}

TEST(JsonReader, OrdinaryDocumentsReadAsTheLibraryReadsThem) {
  const std::vector<std::string> texts = {
      R"({"a": 12, "b": 12.0, "c": 1E16, "d": -0, "e": 1e20, "f": 2.5, "g": -1.5e-7})",
      R"([true, false, null, "Sëndok", {"k": [1, {"x": {}}]}, [], 9223372036854775807])",
      R"(  {"items": [{"qty": 2, "harga": 12500}], "copies": "3"}  )",
      "\"\\u00e9\\ud83d\\ude00\"",
      "0",
  };
  for (const std::string& text : texts) {
    const std::optional<Json> value = read_json(text);
    ASSERT_TRUE(value.has_value()) << text;
    const Json expected = Json::parse(text);
    EXPECT_EQ(*value, expected) << text;
    EXPECT_EQ(value->dump(), expected.dump()) << text;  // same types, not just equal values
  }
  // Numbers with a fraction or an exponent stay floating-point, however large.
  EXPECT_TRUE((*read_json("1e20")).is_number_float());
  EXPECT_EQ(field_text(*read_json("1e20")), "1e+20");
  EXPECT_EQ(field_text(*read_json("100000000000000000000.0")), "1e+20");
}

}  // namespace
}  // namespace kirna::text
