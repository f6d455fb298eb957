/*
 * Checks the UTF-8 to Windows-1252 conversion and its helpers. to_cp1252 turns each encodable
 * character into its single code-page byte and writes one '?' for each character the code page
 * lacks and for each byte of a rejected sequence. read_utf8_char decodes one character at an
 * offset into a code point and a byte count, and has_non_ascii reports any byte of 0x80 or above.
 * Expected input is built with a local encoder, so it doesn't rely on the decoder under test.
 * Table and parameterised cases cover the 0x80–0x9F block, the identity ranges and malformed
 * input.
 */
#include "render/cp1252.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kirna::render {
namespace {

// UTF-8 of one code point, written here independently of the code under test.
std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 16 bits: 0x20AC gives 0xE2, 0x82, 0xAC.
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Four bytes carry 21 bits: 0x1F600 gives F0 9F 98 80, the same bytes the read_utf8_char case
    // expects.
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Bytes 80..9F of Windows-1252 and the characters they hold; 0 for the five
// bytes the code page leaves unassigned.
struct HighByte {
  unsigned byte;
  char32_t cp;
};
constexpr HighByte kHighBytes[] = {
    {0x80, 0x20AC}, {0x81, 0},      {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
    {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
    {0x8C, 0x0152}, {0x8D, 0},      {0x8E, 0x017D}, {0x8F, 0},      {0x90, 0},      {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0},
    {0x9E, 0x017E}, {0x9F, 0x0178}};

TEST(Cp1252, EveryByteFrom80To9F) {
  for (const HighByte& h : kHighBytes) {
    SCOPED_TRACE(h.byte);
    // Entries with code point 0 have no character to encode, so only the reverse check runs for
    // them.
    if (h.cp != 0) {
      EXPECT_EQ(to_cp1252(utf8(h.cp)), std::string(1, static_cast<char>(h.byte)));
    }
    // The C1 control with the same number is never that byte: either the byte
    // holds another character or it is unassigned.
    EXPECT_EQ(to_cp1252(utf8(h.byte)), "?");
  }
}

TEST(Cp1252, AsciiAndLatin1MapToThemselves) {
  std::string ascii;
  // Every code point below 0x80, NUL included, goes through in one string, since std::string keeps
  // embedded NULs.
  for (char32_t cp = 0; cp < 0x80; ++cp) ascii += static_cast<char>(cp);
  EXPECT_EQ(to_cp1252(ascii), ascii);
  // From 0xA0 up the code page equals Latin-1; 0x80–0x9F are left to the test above, because they
  // differ.
  for (char32_t cp = 0xA0; cp <= 0xFF; ++cp) {
    EXPECT_EQ(to_cp1252(utf8(cp)), std::string(1, static_cast<char>(cp))) << std::hex << static_cast<unsigned>(cp);
  }
}

struct EncodeCase {
  const char* name;
  std::string in;
  std::string out;
};
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class Cp1252Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Cp1252Encode, OneQuestionMarkPerUnencodableCharacterOrBadByte) {
  EXPECT_EQ(to_cp1252(GetParam().in), GetParam().out);
}

// Each case's name becomes the test name, so names use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cp1252Encode,
    ::testing::Values(
        EncodeCase{"euro_sign", "5 \xE2\x82\xAC", "5 \x80"},
        EncodeCase{"outside_code_page", "\xC4\x80|\xE2\x82\xAD|\xF0\x9F\x98\x80", "?|?|?"},
        EncodeCase{"highest_code_point", "\xF4\x8F\xBF\xBF", "?"},
        EncodeCase{"stray_bytes", "a\xFF" "b\x80" "c\xFE", "a?b?c?"},
        EncodeCase{"overlong_nul", "\xC0\x80", "??"},
        EncodeCase{"overlong_less_than_is_not_ascii", "\xC0\xBC" "b>", "??b>"},
        EncodeCase{"overlong_three_byte", "\xE0\x80\xAF", "???"},
        EncodeCase{"overlong_four_byte", "\xF0\x80\x80\xAF", "????"},
        EncodeCase{"encoded_surrogate", "\xED\xA0\x80", "???"},
        EncodeCase{"above_10FFFF", "\xF4\x90\x80\x80", "????"},
        EncodeCase{"lead_F5", "\xF5\x80\x80\x80", "????"},
        EncodeCase{"truncated_at_end", "x\xE2\x82", "x??"},
        EncodeCase{"truncated_before_ascii", "\xE2\x82" "A\xC3", "??A?"},
        EncodeCase{"valid_after_invalid", "\xFF\xC3\xA9", "?\xE9"}),
    [](const auto& info) { return std::string(info.param.name); });

// U+D7FF and U+E000 on either side of the surrogate range decode normally. An encoded surrogate,
// an overlong form, a lone continuation byte and a cut-off sequence all give kNotUtf8 with size 1.
TEST(Cp1252, ReadUtf8CharGivesCodePointAndSize) {
  const struct {
    std::string text;
    char32_t cp;
    std::size_t size;
  } cases[] = {{"A", 'A', 1},
               {"\xC3\xA9", 0xE9, 2},
               {"\xE2\x82\xAC", 0x20AC, 3},
               {"\xF0\x9F\x98\x80", 0x1F600, 4},
               {"\xED\x9F\xBF", 0xD7FF, 3},
               {"\xEE\x80\x80", 0xE000, 3},
               {"\xED\xA0\x80", kNotUtf8, 1},
               {"\xC1\xBF", kNotUtf8, 1},
               {"\xBF", kNotUtf8, 1},
               {"\xE2\x82", kNotUtf8, 1}};
  for (const auto& c : cases) {
    const Utf8Char ch = read_utf8_char(c.text, 0);
    EXPECT_EQ(static_cast<unsigned>(ch.code_point), static_cast<unsigned>(c.cp)) << ::testing::PrintToString(c.text);
    EXPECT_EQ(ch.size, c.size) << ::testing::PrintToString(c.text);
  }
}

// 0x7F and an embedded NUL still count as ASCII; the string is built with an explicit length of 7
// so the NUL is kept.
TEST(Cp1252, HasNonAscii) {
  EXPECT_FALSE(has_non_ascii(""));
  EXPECT_FALSE(has_non_ascii(std::string("plain\x7F\x00", 7)));
  EXPECT_TRUE(has_non_ascii("caf\xC3\xA9"));
  EXPECT_TRUE(has_non_ascii("\x80"));
}

}  // namespace
}  // namespace kirna::render
