/*
 * Checks the EscPos byte builder. text() passes ASCII and control characters through and converts
 * other text to Windows-1252, writing SELECT_1252 just before the first converted byte that needs
 * it, once per builder until initialise() clears that state; characters with no byte in the code
 * page become '?' without selecting the table. bit_image_column() sends a monochrome image as
 * bands of 24-dot columns between a leading spacing command and a closing one, and refuses an
 * image wider than 512 dots before writing anything. output() returns all bytes written so far.
 */
#include "render/escpos.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_error.h"

namespace kirna::render {
namespace {

using namespace std::string_literals;

const std::string SELECT_1252 = "\x1b\x74\x10"s;

struct TextCase {
  const char* name;
  std::vector<std::string> calls;  // text() calls on one fresh builder
  std::string bytes;
};

TEST(EscPosText, AsciiPassesOtherTextGoesThroughWindows1252SelectedOnce) {
  const std::vector<TextCase> cases = {
      {"ascii with controls", {"Total\t1\r\n"}, "Total\t1\r\n"},
      {"latin-1 letters", {"Café Ñ"}, SELECT_1252 + "Caf\xe9 \xd1"},
      {"euro sign", {"€ 5"}, SELECT_1252 + "\x80 5"},
      {"typographic quotes", {"\u201cok\u201d"}, SELECT_1252 + "\x93ok\x94"},
      // Unassigned in Windows-1252: no table is needed for a "?".
      {"unassigned code point", {"a\u0081b"}, "a?b"},
      {"outside the code page", {"日本"}, "??"},
      {"table selected only once", {"é", "x", "è"}, SELECT_1252 + "\xe9x\xe8"},
      {"selected when first needed", {"日", "ü"}, "?" + SELECT_1252 + "\xfc"},
  };
  for (const TextCase& c : cases) {
    EscPos printer;
    for (const std::string& t : c.calls) printer.text(t);
    EXPECT_EQ(printer.output(), c.bytes) << c.name;
  }
}

// initialise() writes its own bytes and forgets the selection, so the next "é" selects the table
// again.
TEST(EscPosText, InitialiseForgetsTheSelectedTable) {
  EscPos printer;
  printer.text("é");
  printer.initialise();
  printer.text("é");
  EXPECT_EQ(printer.output(), SELECT_1252 + "\xe9" + "\x1b\x40" + SELECT_1252 + "\xe9");
}

// Dots are row-major, and 1 marks a printed dot.
MonoImage image_with_dots(int width, int height, const std::vector<std::pair<int, int>>& dots) {
  MonoImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0)};
  for (auto [x, y] : dots) image.dots[static_cast<std::size_t>(y) * width + x] = 1;
  return image;
}

TEST(EscPosBitImage, WritesTouchingColumnBandsMostSignificantBitOnTop) {
  // 2 x 25: the 25th row starts a second band, padded with blank rows.
  EscPos printer;
  // Each column in a band is three bytes, with the top row in the highest bit. Column 0's dot at
  // row 0 gives 80 00 00. Column 1's dots at rows 7 and 23 set the lowest bit of its first and
  // third bytes, 01 00 01. Row 24 starts the second band as 80 in column 0.
  printer.bit_image_column(image_with_dots(2, 25, {{0, 0}, {1, 7}, {1, 23}, {0, 24}}));
  const std::string expected = "\x1b\x33\x30"s +                                              // 48/360 inch
                               "\x1b\x2a\x21\x02\x00" "\x80\x00\x00" "\x01\x00\x01" "\n"s +  // rows 0-23
                               "\x1b\x2a\x21\x02\x00" "\x80\x00\x00" "\x00\x00\x00" "\n"s +  // row 24
                               "\x1b\x32"s;
  EXPECT_EQ(printer.output(), expected);
}

TEST(EscPosBitImage, RefusesAnImageWiderThanThePaper) {
  EscPos printer;
  printer.raw("A");
  EXPECT_THROW(printer.bit_image_column(image_with_dots(513, 1, {})), RenderError);
  EXPECT_EQ(printer.output(), "A");  // nothing of the refused image

  printer.bit_image_column(image_with_dots(512, 1, {{511, 0}}));
  const std::string& out = printer.output();
  // The byte count is 1 for "A", 3 for spacing, 5 for the image header, 3 per column for 512
  // columns, 1 newline and 2 closing bytes.
  ASSERT_EQ(out.size(), 1u + 3u + 5u + 3u * 512u + 1u + 2u);
  EXPECT_EQ(out.substr(4, 5), "\x1b\x2a\x21\x00\x02"s);      // nL nH = 512
  EXPECT_EQ(out.substr(4 + 5 + 3 * 511, 3), "\x80\x00\x00"s);  // the last column's dot
}

}  // namespace
}  // namespace kirna::render
