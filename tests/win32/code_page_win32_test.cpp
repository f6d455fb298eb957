// The Windows code pages behind config.ini, through the system's own tables.
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace kirna::platform {
namespace {

// One round-trip case: the same text as UTF-8 and as code page 1252 bytes, with label naming the
// test instance.
struct Encoded {
  const char* label;
  std::string utf8;
  std::string cp1252;
};

// gtest prints the parameter of a failing case through this, so only the label appears, not the
// raw bytes.
void PrintTo(const Encoded& c, std::ostream* os) { *os << c.label; }

class Cp1252RoundTrip : public ::testing::TestWithParam<Encoded> {};

TEST_P(Cp1252RoundTrip, GivesTheCodePageBytesAndBack) {
  const auto cp = code_page_named("1252");
  // Converting both ways checks that from_utf8 and to_utf8 undo each other on these texts.
  EXPECT_EQ(cp->from_utf8(GetParam().utf8), GetParam().cp1252);
  EXPECT_EQ(cp->to_utf8(GetParam().cp1252), GetParam().utf8);
}

// In the last case a three-byte UTF-8 sequence becomes a single 1252 byte, so the two strings
// differ in length.
INSTANTIATE_TEST_SUITE_P(
    Win32CodePage, Cp1252RoundTrip,
    ::testing::Values(Encoded{"Empty", "", ""}, Encoded{"Ascii", "PrinterStruk = EPSON TM-T82", "PrinterStruk = EPSON TM-T82"},
                      Encoded{"Latin1", "Caf\xc3\xa9 \xc3\x9c" "ber", "Caf\xe9 \xdc" "ber"},
                      // The 0x80-0x9F block is where 1252 differs from Latin-1.
                      Encoded{"EuroAndQuotes", "\xe2\x82\xac 5 \xe2\x80\x9cok\xe2\x80\x9d \xe2\x80\x94",
                              "\x80 5 \x93ok\x94 \x97"}),
    [](const auto& info) { return info.param.label; });

// Characters outside 1252 must fail, not turn into "?" or a look-alike
// (best fit would write "o" for "ő" and "L" for "Ł").
TEST(Win32CodePage, CharactersOutsideCp1252Fail) {
  // The name carries a CP prefix here, which code_page_named reads the same as the bare number.
  const auto cp = code_page_named("CP1252");
  // Each text holds a character with no 1252 byte, from two-byte UTF-8 letters to a four-byte
  // sequence, and each must throw CodePageError.
  for (const std::string text : {"Kopi \xe2\x98\x95", "Gy\xc5\x91r", "\xc5\x81\xc3\xb3" "d\xc5\xba", "\xe6\x97\xa5\xe6\x9c\xac",
                                 "Bar \xf0\x9f\x8d\xba"}) {
    EXPECT_THROW(cp->from_utf8(text), CodePageError) << text;
  }
}

TEST(Win32CodePage, TextThatIsNotUtf8Fails) {
  const auto cp = code_page_named("1252");
  // Three inputs that are not valid UTF-8: a lone high byte, a lead byte with no continuation, and
  // an encoded surrogate.
  for (const std::string text : {"caf\xe9", "\xc3", "\xed\xa0\x80"}) {
    EXPECT_THROW(cp->from_utf8(text), CodePageError);
  }
}

TEST(Win32CodePage, NamesAreReadAsCodePageNumbers) {
  struct Case {
    std::string name;
    std::string expected;  // "" = unknown
  };
  // A name is read as an optional CP prefix in any case followed by digits, with UTF-8 as 65001;
  // an empty name, a bare prefix, a word, trailing letters or a number the system has no table for
  // all throw.
  for (const auto& [name, expected] : std::vector<Case>{{"1252", "1252"},
                                                        {"CP1252", "1252"},
                                                        {"cp1250", "1250"},
                                                        {"UTF-8", "65001"},
                                                        {"", ""},
                                                        {"CP", ""},
                                                        {"latin1", ""},
                                                        {"12x", ""},
                                                        {"99999", ""}}) {
    if (expected.empty()) {
      EXPECT_THROW(code_page_named(name), CodePageError) << name;
    } else {
      EXPECT_EQ(code_page_named(name)->name(), expected) << name;
    }
  }
}

TEST(Win32CodePage, Utf8CodePageKeepsEveryCharacter) {
  const auto cp = code_page_named("UTF-8");
  const std::string text = "Kopi \xe2\x98\x95 Gy\xc5\x91r \xf0\x9f\x8d\xba";
  // Under 65001 both directions leave the bytes unchanged, so characters that fail under 1252 pass
  // through here.
  EXPECT_EQ(cp->from_utf8(text), text);
  EXPECT_EQ(cp->to_utf8(text), text);
}

}  // namespace
}  // namespace kirna::platform
