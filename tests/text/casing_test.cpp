#include <gtest/gtest.h>

#include "text/columns.h"

namespace kirna::text {
namespace {

struct CaseCase {
  std::string text, upper, lower;
};

class CasingTest : public ::testing::TestWithParam<CaseCase> {};

TEST_P(CasingTest, FollowsUnicodeMappings) {
  EXPECT_EQ(to_upper(GetParam().text), GetParam().upper);
  EXPECT_EQ(to_lower(GetParam().text), GetParam().lower);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CasingTest,
    ::testing::Values(
        CaseCase{"", "", ""},
        CaseCase{"Kopi Susu 2x @15.000", "KOPI SUSU 2X @15.000", "kopi susu 2x @15.000"},
        CaseCase{"Stra\xC3\x9F" "e", "STRASSE", "stra\xC3\x9F" "e"},        // ß -> SS
        CaseCase{"Caf\xC3\xA9", "CAF\xC3\x89", "caf\xC3\xA9"},                // é / É
        CaseCase{"\xEF\xAC\x81" "sh", "FISH", "\xEF\xAC\x81" "sh"},          // ﬁ ligature
        CaseCase{"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\x98\xD0\xA0",
                 "\xD0\xBC\xD0\xB8\xD1\x80"},                                 // Мир
        CaseCase{"\xE6\x97\xA5\xE6\x9C\xAC a", "\xE6\x97\xA5\xE6\x9C\xAC A",
                 "\xE6\x97\xA5\xE6\x9C\xAC a"},                               // no case
        CaseCase{"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X", "\xF0\x9F\x98\x80x"},
        // U+FEFF has no case and stays, also where a run of non-ASCII starts.
        CaseCase{"\xEF\xBB\xBF" "a\xEF\xBB\xBF\xEF\xBB\xBF\xC3\xA9", "\xEF\xBB\xBF" "A\xEF\xBB\xBF\xEF\xBB\xBF\xC3\x89",
                 "\xEF\xBB\xBF" "a\xEF\xBB\xBF\xEF\xBB\xBF\xC3\xA9"},
        // Invalid bytes stay exactly where they were; neighbours still map.
        CaseCase{"a\xFF\xC3\xA9\x80z", "A\xFF\xC3\x89\x80Z", "a\xFF\xC3\xA9\x80z"},
        CaseCase{std::string("a\0b", 3), std::string("A\0B", 3), std::string("a\0b", 3)}));

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"  Dapur  ", "Dapur"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xC2\xA0" "EPSON TM-T82" "\xC2\xA0", "EPSON TM-T82"},          // U+00A0
      {"\xE3\x80\x80" "bar" "\xE2\x80\x83\xE2\x80\xAF", "bar"},         // U+3000, U+2003, U+202F
      {"\xC2\x85" "a" "\xE2\x80\xA8\xE2\x80\xA9\xE2\x81\x9F\xE1\x9A\x80", "a"},
      {"a  b", "a  b"},                                                   // inside kept
      {"", ""}, {" \t ", ""}, {"\xC2\xA0\xC2\xA0", ""},
      // Not white space: zero-width space U+200B, BOM, other controls.
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},
      {"\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},
      {std::string("\x1D" "a" "\x00", 3), std::string("\x1D" "a" "\x00", 3)},
      // Bytes that merely look like a space's tail are not removed.
      {"a\xA0", "a\xA0"}, {"a\x80\x80", "a\x80\x80"}, {"\xFF ", "\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kirna::text
