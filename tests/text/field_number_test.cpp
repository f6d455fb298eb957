/*
 * Checks the number readers. parse_decimal and parse_whole take text, trim Unicode white space and
 * report success by their return value, leaving the output untouched on failure;
 * parse_whole_saturated clamps well-formed literals past 64 bits. field_number, whole_number and
 * whole_number_saturated take a Json value and accept numbers, booleans and numeric text. On
 * anything else they throw FieldError, whose message names the value or the reason.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "text/field.h"

namespace kirna::text {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct DecimalCase {
  std::string text;
  std::optional<double> expected;  // nullopt: not a decimal number
};

class ParseDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalTest, ReadsOnlyDecimalNumbers) {
  const DecimalCase& c = GetParam();
  // -123 is a sentinel: a failed parse must leave it in place, and the check below relies on that.
  double out = -123.0;
  const bool ok = parse_decimal(c.text, out);
  ASSERT_EQ(ok, c.expected.has_value()) << '"' << c.text << '"';
  if (!ok) {
    EXPECT_EQ(out, -123.0) << "output touched on failure";
  } else if (std::isnan(*c.expected)) {
    EXPECT_TRUE(std::isnan(out));
  } else {
    EXPECT_EQ(out, *c.expected) << '"' << c.text << '"';
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so comparing sign bits catches a lost minus on "-0"
    // and "-1e-400".
    EXPECT_EQ(std::signbit(out), std::signbit(*c.expected)) << '"' << c.text << '"';
  }
}

// Overflow goes to infinity and underflow to a signed zero rather than failing. "9007199254740993"
// is 2^53 + 1, halfway between two doubles, and rounding to even gives 2^53. An exponent with many
// leading zeros still means 2, and a zero mantissa stays 0 whatever the exponent.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseDecimalTest,
    ::testing::Values(
        DecimalCase{"11", 11.0}, DecimalCase{"11.5", 11.5}, DecimalCase{"1e1", 10.0},
        DecimalCase{"-3", -3.0}, DecimalCase{"+7778", 7778.0}, DecimalCase{"-0", -0.0},
        DecimalCase{".5", 0.5}, DecimalCase{"5.", 5.0}, DecimalCase{"1.e2", 100.0},
        DecimalCase{"2.5E-3", 0.0025}, DecimalCase{"1e+2", 100.0}, DecimalCase{"007", 7.0},
        DecimalCase{"  42\t", 42.0}, DecimalCase{"\n-1.25\r\n", -1.25},
        DecimalCase{"\xC2\xA0" "15000" "\xE3\x80\x80", 15000.0},  // U+00A0, U+3000
        DecimalCase{"inf", kInf}, DecimalCase{"-Infinity", -kInf}, DecimalCase{"+INF", kInf},
        DecimalCase{" iNfInItY ", kInf}, DecimalCase{"nan", NAN}, DecimalCase{"-NaN", NAN},
        DecimalCase{"1e400", kInf}, DecimalCase{"-1e400", -kInf}, DecimalCase{"1e-400", 0.0},
        DecimalCase{"-1e-400", -0.0}, DecimalCase{"0.000001e-320", 0.0},
        DecimalCase{"0.1", 0.1}, DecimalCase{"1e0000000000000000000002", 100.0},
        DecimalCase{"1e99999999999", kInf}, DecimalCase{"0e99999999999", 0.0}, DecimalCase{"9007199254740993", 9007199254740992.0}));

// Only ASCII digits, one optional sign, one point and a complete exponent are read. Separators,
// units, hexadecimal forms, a trailing NUL byte and non-ASCII digits all fail.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseDecimalTest,
    ::testing::Values(
        DecimalCase{"", std::nullopt}, DecimalCase{"   ", std::nullopt},
        DecimalCase{"-", std::nullopt}, DecimalCase{"+", std::nullopt},
        DecimalCase{"1 e5", std::nullopt}, DecimalCase{"1e5.0", std::nullopt},
        DecimalCase{"11,5", std::nullopt}, DecimalCase{"42 mm", std::nullopt},
        DecimalCase{"abc", std::nullopt}, DecimalCase{".", std::nullopt},
        DecimalCase{"e5", std::nullopt}, DecimalCase{"1e", std::nullopt},
        DecimalCase{"1e+", std::nullopt}, DecimalCase{"1.2.3", std::nullopt},
        DecimalCase{"--1", std::nullopt}, DecimalCase{"+-1", std::nullopt},
        DecimalCase{"- 1", std::nullopt}, DecimalCase{"1 000", std::nullopt},
        DecimalCase{"1_000", std::nullopt}, DecimalCase{"0x10", std::nullopt},
        DecimalCase{"0x1p3", std::nullopt}, DecimalCase{"nan(1)", std::nullopt},
        DecimalCase{"infinit", std::nullopt}, DecimalCase{"Rp 5000", std::nullopt},
        DecimalCase{std::string("1\0", 2), std::nullopt},
        DecimalCase{"\xD9\xA1", std::nullopt}));  // ARABIC-INDIC DIGIT ONE

struct WholeCase {
  std::string text;
  std::optional<std::int64_t> expected;
};

class ParseWholeTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ParseWholeTest, ReadsOnlyIntegerLiterals) {
  const WholeCase& c = GetParam();
  std::int64_t out = -123;
  const bool ok = parse_whole(c.text, out);
  ASSERT_EQ(ok, c.expected.has_value()) << '"' << c.text << '"';
  EXPECT_EQ(out, ok ? *c.expected : -123) << '"' << c.text << '"';
}

// The int64 limits are read exactly, and one step past either fails outright, unlike in
// parse_whole_saturated. A fractional part, even ".0", and exponents are refused.
INSTANTIATE_TEST_SUITE_P(
    All, ParseWholeTest,
    ::testing::Values(
        WholeCase{"42", 42}, WholeCase{"-3", -3}, WholeCase{"+7778", 7778},
        WholeCase{" 40 ", 40}, WholeCase{"\t0\n", 0}, WholeCase{"-0", 0}, WholeCase{"007", 7},
        WholeCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        WholeCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        WholeCase{"9223372036854775808", std::nullopt},
        WholeCase{"-9223372036854775809", std::nullopt},
        WholeCase{"42.0", std::nullopt}, WholeCase{"42 mm", std::nullopt},
        WholeCase{"", std::nullopt}, WholeCase{" ", std::nullopt}, WholeCase{"+", std::nullopt},
        WholeCase{"-", std::nullopt}, WholeCase{"+-1", std::nullopt},
        WholeCase{"1e3", std::nullopt}, WholeCase{"1_000", std::nullopt},
        WholeCase{"0x10", std::nullopt}, WholeCase{"4 0", std::nullopt},
        WholeCase{"40.9", std::nullopt}));

// ---- reading JSON fields --------------------------------------------------

struct NumberCase {
  Json value;
  double expected;
};

class FieldNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FieldNumberTest, ReadsNumbersBooleansAndDecimalText) {
  EXPECT_EQ(field_number(GetParam().value), GetParam().expected);
}

// The unsigned 64-bit maximum converts to the nearest double, 2^64. Text values follow the
// parse_decimal rules, so "-inf" is read.
INSTANTIATE_TEST_SUITE_P(
    Readable, FieldNumberTest,
    ::testing::Values(NumberCase{15000, 15000.0}, NumberCase{-2.5, -2.5},
                      NumberCase{std::numeric_limits<std::uint64_t>::max(), 18446744073709551615.0},
                      NumberCase{true, 1.0}, NumberCase{false, 0.0}, NumberCase{" 1.5 ", 1.5},
                      NumberCase{"1e3", 1000.0}, NumberCase{"-inf", -kInf}));

TEST(FieldNumber, UnreadableValuesThrowWithTheValueNamed) {
  struct Case {
    Json value;
    std::string in_message;
  };
  // Each message must contain the value: null and containers by a type word, and strings quoted as
  // in JSON, so "11,5" is reported with its quotes.
  const std::vector<Case> cases = {
      {nullptr, "null"}, {Json::array(), "array"}, {Json::object(), "objek"},
      {"abc", "\"abc\""}, {"", "\"\""}, {"11,5", "\"11,5\""},
  };
  for (const Case& c : cases) {
    try {
      field_number(c.value);
      ADD_FAILURE() << "no error for " << c.value.dump();
    } catch (const FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(c.in_message), std::string::npos) << e.what();
    }
  }
}

// The value is quoted in the message but cut short: 5000 characters must still yield a message
// under 100 bytes.
TEST(FieldNumber, LongTextIsShortenedInTheMessage) {
  const std::string long_text(5000, 'x');
  try {
    field_number(long_text);
    FAIL() << "no error";
  } catch (const FieldError& e) {
    EXPECT_LT(std::string(e.what()).size(), 100u);
  }
}

struct WholeNumberCase {
  Json value;
  std::int64_t expected;
};

class WholeNumberTest : public ::testing::TestWithParam<WholeNumberCase> {};

TEST_P(WholeNumberTest, TruncatesFloatsAndReadsIntegerText) {
  EXPECT_EQ(whole_number(GetParam().value), GetParam().expected);
}

// Floats are truncated toward zero, so -0.5 gives 0 and 40.9 gives 40. -2^63 as a double fits
// exactly, and 9223372036854774784.0 is 2^63 - 1024, the largest double below 2^63.
INSTANTIATE_TEST_SUITE_P(
    Readable, WholeNumberTest,
    ::testing::Values(WholeNumberCase{40, 40}, WholeNumberCase{40.9, 40},
                      WholeNumberCase{-40.9, -40}, WholeNumberCase{-0.5, 0},
                      WholeNumberCase{true, 1}, WholeNumberCase{false, 0},
                      WholeNumberCase{"0", 0}, WholeNumberCase{" +7778 ", 7778},
                      WholeNumberCase{9223372036854775807ULL, std::numeric_limits<std::int64_t>::max()},
                      WholeNumberCase{-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
                      WholeNumberCase{9223372036854774784.0, 9223372036854774784}));

TEST(WholeNumber, RefusesWhatIsNotAWholeNumberOrDoesNotFit) {
  struct Case {
    Json value;
    std::string in_message;
  };
  // Values that are not whole (null, containers, fractional or unit text, empty text, NaN) share
  // one message. Whole values outside int64 share the other. 2^63 as a double or as an unsigned is
  // one past the maximum, and -9223372036854777856.0 is the nearest double below -2^63.
  const std::vector<Case> cases = {
      {nullptr, "bukan bilangan bulat"},
      {Json::array({1}), "bukan bilangan bulat"},
      {Json::object(), "bukan bilangan bulat"},
      {"40.9", "bukan bilangan bulat"},
      {"42 mm", "bukan bilangan bulat"},
      {"", "bukan bilangan bulat"},
      {std::numeric_limits<double>::quiet_NaN(), "bukan bilangan bulat"},
      {std::numeric_limits<double>::infinity(), "di luar jangkauan"},
      {9223372036854775808.0, "di luar jangkauan"},
      {-9223372036854777856.0, "di luar jangkauan"},
      {1e20, "di luar jangkauan"},
      {9223372036854775808ULL, "di luar jangkauan"},
      {"99999999999999999999", "di luar jangkauan"},
  };
  for (const Case& c : cases) {
    try {
      const std::int64_t got = whole_number(c.value);
      ADD_FAILURE() << "no error for " << c.value.dump() << ", got " << got;
    } catch (const FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(c.in_message), std::string::npos) << e.what();
    }
  }
}

// Fields held to a range anyway (copies, cpl): beyond 64 bits clamps to the
// limit on the value's side; what is not a whole number still fails.
TEST(WholeNumberSaturated, BeyondSixtyFourBitsGivesTheLimitOnItsSide) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Out-of-range values clamp by sign, including infinities and the unsigned maximum. In-range
  // values behave as in whole_number, so -2.9 is truncated to -2.
  const std::vector<WholeNumberCase> cases = {
      {1e300, kMax}, {-1e300, kMin}, {kInf, kMax}, {-kInf, kMin},
      {9223372036854775808.0, kMax}, {-9223372036854777856.0, kMin},
      {9223372036854775808ULL, kMax}, {std::numeric_limits<std::uint64_t>::max(), kMax},
      {"99999999999999999999", kMax}, {" -99999999999999999999 ", kMin}, {"+99999999999999999999", kMax},
      // in range: as whole_number
      {42, 42}, {-2.9, -2}, {"7", 7}, {true, 1},
  };
  for (const WholeNumberCase& c : cases) {
    EXPECT_EQ(whole_number_saturated(c.value), c.expected) << c.value.dump();
  }
  // Text "1e300" still throws although the number 1e300 clamps. Text must be an integer literal,
  // and only well-formed literals are clamped.
  for (const Json& not_whole : {Json("2.5"), Json("1e300"), Json("abc"), Json(nullptr), Json::array(),
                                Json(std::numeric_limits<double>::quiet_NaN())}) {
    EXPECT_THROW(whole_number_saturated(not_whole), FieldError) << not_whole.dump();
  }
}

TEST(ParseWholeSaturated, ClampsOnlyWellFormedLiterals) {
  // Clamping applies only after the text has passed as a signed integer literal, surrounding white
  // space allowed. A trailing letter makes even a huge literal fail rather than clamp.
  const std::vector<WholeCase> cases = {
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
      {" +9223372036854775808 ", std::numeric_limits<std::int64_t>::max()},
      {"1000", 1000}, {"-3", -3},
      {"1e300", std::nullopt}, {"2.5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"99999999999999999999x", std::nullopt},
  };
  for (const WholeCase& c : cases) {
    std::int64_t out = -123;
    const bool ok = parse_whole_saturated(c.text, out);
    ASSERT_EQ(ok, c.expected.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(out, ok ? *c.expected : -123) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace kirna::text
