/*
 * Checks fmt_rupiah, which rounds a Json number or numeric text to a whole amount, halves to even,
 * and groups digits by threes with full stops. Also checks number_text, which writes a double like
 * printf "%g". Unreadable values give "0" instead of an error, and non-finite values print as inf,
 * -inf or nan. Two randomised tests compare both functions with snprintf as the reference.
 */
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "text/money.h"

namespace kirna::text {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct RupiahCase {
  Json value;
  std::string expected;
};

class FmtRupiahTest : public ::testing::TestWithParam<RupiahCase> {};

TEST_P(FmtRupiahTest, RoundsHalfToEvenAndGroupsByThrees) {
  EXPECT_EQ(fmt_rupiah(GetParam().value), GetParam().expected) << GetParam().value.dump();
}

// Halves round to even: 2.5 gives 2, 3.5 gives 4 and 1000.5 gives 1.000. The sign survives
// rounding to zero, so -0.4 prints "-0". At 4503599627370495.5 doubles are spaced by 0.5, so the
// half is exact and goes to the even 496. Above 2^53, 9007199254740993.0 is already 2^53 before
// any formatting.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FmtRupiahTest,
    ::testing::Values(
        RupiahCase{150000, "150.000"}, RupiahCase{-5000, "-5.000"}, RupiahCase{0, "0"},
        RupiahCase{999, "999"}, RupiahCase{1000, "1.000"}, RupiahCase{-999, "-999"},
        RupiahCase{100000, "100.000"}, RupiahCase{1234567.5, "1.234.568"},
        RupiahCase{2.5, "2"}, RupiahCase{3.5, "4"}, RupiahCase{0.5, "0"}, RupiahCase{1.5, "2"},
        RupiahCase{-0.4, "-0"}, RupiahCase{-0.5, "-0"}, RupiahCase{-0.0, "-0"},
        RupiahCase{999.5, "1.000"}, RupiahCase{1000.5, "1.000"},
        RupiahCase{0.49999999999999994, "0"},
        RupiahCase{4503599627370495.5, "4.503.599.627.370.496"},
        RupiahCase{4503599627370494.5, "4.503.599.627.370.494"},
        RupiahCase{-4503599627370495.5, "-4.503.599.627.370.496"},
        RupiahCase{1e20, "100.000.000.000.000.000.000"},
        RupiahCase{-1e20, "-100.000.000.000.000.000.000"},
        RupiahCase{9007199254740993.0, "9.007.199.254.740.992"},
        RupiahCase{std::numeric_limits<std::uint64_t>::max(), "18.446.744.073.709.551.616"},
        RupiahCase{true, "1"}, RupiahCase{false, "0"}));

INSTANTIATE_TEST_SUITE_P(
    Text, FmtRupiahTest,
    ::testing::Values(RupiahCase{"15000", "15.000"}, RupiahCase{" 2.5 ", "2"},
                      RupiahCase{"1e6", "1.000.000"}, RupiahCase{"inf", "inf"},
                      RupiahCase{"-Infinity", "-inf"}, RupiahCase{"NaN", "nan"},
                      RupiahCase{"-nan", "nan"}));

// Null, containers and text that is not a decimal number all format as "0" instead of throwing.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, FmtRupiahTest,
    ::testing::Values(RupiahCase{nullptr, "0"}, RupiahCase{Json::array({5}), "0"},
                      RupiahCase{Json::object({{"a", 5}}), "0"}, RupiahCase{"abc", "0"},
                      RupiahCase{"", "0"}, RupiahCase{"11,5", "0"},
                      RupiahCase{"Rp 5.000", "0"}));

TEST(FmtRupiah, NonFiniteDoubles) {
  EXPECT_EQ(fmt_rupiah(kInf), "inf");
  EXPECT_EQ(fmt_rupiah(-kInf), "-inf");
  EXPECT_EQ(fmt_rupiah(kNan), "nan");
  EXPECT_EQ(fmt_rupiah(-kNan), "nan");
  // inf - inf is a NaN with its sign bit set on common hardware.
  volatile double inf = kInf;
  // volatile stops the subtraction from being folded at compile time, so the NaN is made at run
  // time.
  EXPECT_EQ(fmt_rupiah(inf - inf), "nan");
}

TEST(FmtRupiah, LargestDoubleKeepsEveryDigit) {
  const std::string text = fmt_rupiah(std::numeric_limits<double>::max());
  EXPECT_EQ(text.rfind("179.769.313.486.231.570.", 0), 0u) << text;
  // DBL_MAX is about 1.8e308, a 309-digit integer, and grouping by threes adds (309 - 1) / 3 = 102
  // separators.
  EXPECT_EQ(text.size(), 309u + 102u);  // 309 digits, 102 separators
}

// printf's %.0f in the C locale is an independent reference for rounding.
TEST(FmtRupiah, AgreesWithPrintfRoundingAfterRemovingSeparators) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> magnitude(-12.0, 18.0);
  std::uniform_int_distribution<int> halves(-4000000, 4000000);
  for (int i = 0; i < 5000; ++i) {
    // Even i give powers of ten from 1e-12 to 1e18 with alternating sign. Odd i give multiples of
    // 0.5 up to two million in size.
    const double value = i % 2 == 0 ? std::pow(10.0, magnitude(rng)) * (i % 4 == 0 ? 1 : -1)
                                    : halves(rng) / 2.0;  // many exact halves
    char ref[512];
    std::snprintf(ref, sizeof ref, "%.0f", value);
    std::string got = fmt_rupiah(value);
    // Removing the full stops leaves only the digits and sign to compare with %.0f.
    std::erase(got, '.');
    EXPECT_EQ(got, ref) << value;
  }
}

struct NumberTextCase {
  double value;
  std::string expected;
};

class NumberTextTest : public ::testing::TestWithParam<NumberTextCase> {};

TEST_P(NumberTextTest, WritesLikePercentG) {
  EXPECT_EQ(number_text(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberTextTest,
    ::testing::Values(NumberTextCase{10, "10"}, NumberTextCase{1.5, "1.5"},
                      NumberTextCase{1234567, "1.23457e+06"}, NumberTextCase{123456, "123456"},
                      NumberTextCase{1234565, "1.23456e+06"}, NumberTextCase{999999.5, "1e+06"},
                      NumberTextCase{0.0001, "0.0001"}, NumberTextCase{0.00001, "1e-05"},
                      NumberTextCase{0.000123456789, "0.000123457"},
                      NumberTextCase{-0.0, "-0"}, NumberTextCase{0, "0"},
                      NumberTextCase{-2.25, "-2.25"}, NumberTextCase{1e100, "1e+100"},
                      NumberTextCase{kInf, "inf"}, NumberTextCase{-kInf, "-inf"},
                      NumberTextCase{kNan, "nan"}));

// snprintf("%g") in the C locale is the reference for finite values.
TEST(NumberText, AgreesWithPrintfForRandomDoubles) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t raw = bits(rng);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    // NaN is skipped: the table fixes its text as "nan", while printf may print a sign.
    if (std::isnan(value)) continue;
    char ref[64];
    std::snprintf(ref, sizeof ref, "%g", value);
    EXPECT_EQ(number_text(value), ref);
  }
  // Quantities are mostly whole or simple fractions near a million.
  std::uniform_int_distribution<int> quarters(-8000000, 8000000);
  for (int i = 0; i < 20000; ++i) {
    // Quarters from -2,000,000 to 2,000,000 reach the six-significant-digit edge of %g, where
    // rounding such as 999999.5 to 1e+06 happens.
    const double value = quarters(rng) / 4.0;
    char ref[64];
    std::snprintf(ref, sizeof ref, "%g", value);
    EXPECT_EQ(number_text(value), ref) << value;
  }
}

}  // namespace
}  // namespace kirna::text
