/*
 * Checks field_text, which writes a Json value as text. Strings come out as they are, integers in
 * full, booleans and null as words, floats in the shortest form that reads back, and arrays or
 * objects as compact JSON. Whole floats keep ".0" so they differ from integers, and float_text is
 * checked for non-finite values.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "text/field.h"

namespace kirna::text {
namespace {

struct TextCase {
  Json value;
  std::string expected;
};

class FieldTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldTextTest, WritesTheValueAsText) {
  EXPECT_EQ(field_text(GetParam().value), GetParam().expected);
}

// Floats use positional notation from 1e-4 up to just below 1e16 and exponent form otherwise, with
// a sign and at least two exponent digits. 0.30000000000000004 shows the digits are the shortest
// that read back exactly.
INSTANTIATE_TEST_SUITE_P(
    Scalars, FieldTextTest,
    ::testing::Values(
        TextCase{"Kopi Susu", "Kopi Susu"}, TextCase{"", ""},
        TextCase{"  spasi  ", "  spasi  "}, TextCase{"\xC3\x9F", "\xC3\x9F"},
        TextCase{42, "42"}, TextCase{-7, "-7"}, TextCase{0, "0"},
        TextCase{std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        TextCase{std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        TextCase{true, "True"}, TextCase{false, "False"}, TextCase{nullptr, "None"},
        TextCase{12.0, "12.0"}, TextCase{-2.5, "-2.5"}, TextCase{0.0, "0.0"},
        TextCase{-0.0, "-0.0"}, TextCase{0.1, "0.1"}, TextCase{123.456, "123.456"},
        TextCase{100.0, "100.0"}, TextCase{0.30000000000000004, "0.30000000000000004"},
        // positional from 1e-4 up to just below 1e16
        TextCase{0.0001, "0.0001"}, TextCase{0.00015000000000000001, "0.00015000000000000001"},
        TextCase{1e15, "1000000000000000.0"}, TextCase{9999999999999998.0, "9999999999999998.0"},
        // exponent form outside that range
        TextCase{1e16, "1e+16"}, TextCase{1e-05, "1e-05"}, TextCase{1.5e-05, "1.5e-05"},
        TextCase{1.2345678901234567e16, "1.2345678901234568e+16"}, TextCase{1e22, "1e+22"},
        TextCase{5e-324, "5e-324"}, TextCase{1.7976931348623157e308, "1.7976931348623157e+308"},
        TextCase{-1e100, "-1e+100"}));

// The parser keeps 12 as an integer and 12.0 as a float, so their text differs. "-0" parses as an
// integer, which has no negative zero, giving "0".
TEST(FieldText, ParsedJsonKeepsIntegersAndFloatsApart) {
  const Json body = Json::parse(R"({"a": 12, "b": 12.0, "c": 1E16, "d": -0})");
  EXPECT_EQ(field_text(body["a"]), "12");
  EXPECT_EQ(field_text(body["b"]), "12.0");
  EXPECT_EQ(field_text(body["c"]), "1e+16");
  EXPECT_EQ(field_text(body["d"]), "0");
}

TEST(FieldText, ArraysAndObjectsGiveCompactJson) {
  EXPECT_EQ(field_text(Json::parse(R"([1, "a", null])")), R"([1,"a",null])");
  EXPECT_EQ(field_text(Json::parse(R"({"k": "Sëndok"})")), "{\"k\":\"S\xC3\xABndok\"}");
  EXPECT_EQ(field_text(Json::array()), "[]");
  // A string built in code may hold invalid UTF-8; it must not throw.
  EXPECT_NO_THROW(field_text(Json::array({std::string("\xFF")})));
}

TEST(FloatText, NonFiniteValues) {
  EXPECT_EQ(float_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(float_text(-std::numeric_limits<double>::infinity()), "-inf");
  // A negative NaN loses its sign: both NaNs print as "nan".
  EXPECT_EQ(float_text(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(float_text(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Every finite double must read back to itself, whole values must carry a
// fractional part or an exponent, and the form must follow the exponent.
TEST(FloatText, RandomDoublesReadBackExactly) {
  // Random bit patterns cover every exponent, and memcpy reinterprets the 64 bits as a double
  // without aliasing problems.
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t raw = bits(rng);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    if (!std::isfinite(value)) continue;
    // Every other value is a whole number or a simple fraction, the common
    // shapes of amounts.
    if (i % 2 == 1) {
      // Odd i give integers below 4e15, which are divided by 4 into quarters when i % 4 == 3. An i
      // % 8 of 4 or more makes them negative.
      const double whole = static_cast<double>(raw % 4000000000000000ULL);
      value = (i % 4 == 1 ? whole : whole / 4) * (i % 8 < 4 ? 1 : -1);
    }
    const std::string text = float_text(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    const bool exponent_form = text.find('e') != std::string::npos;
    const double magnitude = std::fabs(value);
    // Zero is positional whatever its sign, so it is left out of the exponent-range test.
    EXPECT_EQ(exponent_form, magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) << text;
    if (!exponent_form) {
      EXPECT_NE(text.find('.'), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kirna::text
