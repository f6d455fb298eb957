/*
 * Checks the column helpers against tables. code_points counts code points, with each invalid byte
 * counted as one. ljust, rjust and center pad by that count and return longer text unchanged.
 * first_code_points cuts on the same boundaries, and repeat joins copies of any text.
 */
#include <gtest/gtest.h>

#include "text/columns.h"

namespace kirna::text {
namespace {

// "Kopi Susu" with accents: é (2 bytes), 日 (3 bytes), 😀 (4 bytes).
const std::string kE = "\xC3\xA9";
const std::string kNichi = "\xE6\x97\xA5";
const std::string kSmile = "\xF0\x9F\x98\x80";

TEST(CodePoints, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t expected;
  };
  // In the last case the stray continuation byte between two é counts as one, giving 3. The
  // truncated lead pair before "a" also gives 3, because each of its two bytes stands alone.
  const std::vector<Case> cases = {
      {"", 0}, {"abc", 3}, {"Caf" + kE, 4}, {kNichi + kNichi, 2}, {kSmile + "!", 2},
      {std::string(100, 'x'), 100}, {std::string("a\0b", 3), 3},
      // Invalid bytes count one each: stray continuation, lone lead byte,
      // truncated sequence, overlong "/", encoded surrogate, above U+10FFFF.
      {"\x80", 1}, {"a\xC3", 2}, {"\xE6\x97" "a", 3}, {"\xC0\xAF", 2},
      {"\xED\xA0\x80", 3}, {"\xF4\x90\x80\x80", 4}, {"\xFF\xFE", 2},
      {kE + "\xA9" + kE, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(code_points(c.text), c.expected) << c.text;
}

struct PadCase {
  std::string text;
  std::size_t width;
  std::string left, right, centred;
};

class PaddingTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PaddingTest, PadsByCodePointsAndNeverCuts) {
  const PadCase& c = GetParam();
  EXPECT_EQ(ljust(c.text, c.width), c.left);
  EXPECT_EQ(rjust(c.text, c.width), c.right);
  EXPECT_EQ(center(c.text, c.width), c.centred);
}

// Centring puts the smaller half of the blanks on the left. "ab" at width 5 needs 3 blanks, 1
// before and 2 after, and "abc" at width 4 gets its single blank after. The lone 0xFF byte pads as
// one code point.
INSTANTIATE_TEST_SUITE_P(
    Table, PaddingTest,
    ::testing::Values(
        PadCase{"ab", 5, "ab   ", "   ab", " ab  "},  // odd blank on the right
        PadCase{"ab", 6, "ab    ", "    ab", "  ab  "},
        PadCase{"abc", 4, "abc ", " abc", "abc "},
        PadCase{"", 3, "   ", "   ", " " "  "}, PadCase{"", 0, "", "", ""},
        PadCase{"abcdef", 3, "abcdef", "abcdef", "abcdef"},  // longer: unchanged
        PadCase{"abc", 3, "abc", "abc", "abc"},
        PadCase{"Caf" + kE, 6, "Caf" + kE + "  ", "  Caf" + kE, " Caf" + kE + " "},
        PadCase{kNichi, 4, kNichi + "   ", "   " + kNichi, " " + kNichi + "  "},
        PadCase{"\xFF", 3, "\xFF  ", "  \xFF", " \xFF "}));

TEST(FirstCodePoints, CutsOnCharacterBoundaries) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  // A count of 0 gives empty text, and a count past the end gives the whole text. With invalid
  // bytes, "a\xF0\x9F\x98" cut at 2 keeps only the lead byte, since each broken byte is its own
  // code point.
  const std::vector<Case> cases = {
      {"Tamvari Sejahtera", 7, "Tamvari"}, {"abc", 10, "abc"}, {"abc", 0, ""}, {"", 5, ""},
      {kE + kNichi + kSmile + "x", 3, kE + kNichi + kSmile},
      {kE + kNichi + kSmile + "x", 1, kE},
      {"\xE6\x97" "ab", 2, "\xE6\x97"},  // two invalid bytes, one each
      {"a\xF0\x9F\x98", 2, "a\xF0"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_code_points(c.text, c.count), c.expected) << c.text;
}

// A zero count and empty text both give empty output.
TEST(Repeat, RepeatsAnyText) {
  EXPECT_EQ(repeat("-", 42), std::string(42, '-'));
  EXPECT_EQ(repeat("=-", 3), "=-=-=-");
  EXPECT_EQ(repeat(kE, 2), kE + kE);
  EXPECT_EQ(repeat("-", 0), "");
  EXPECT_EQ(repeat("", 5), "");
}

}  // namespace
}  // namespace kirna::text
