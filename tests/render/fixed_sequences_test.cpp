/*
 * Pins the fixed byte sequences: DRAWER_PULSE, and the test receipt test_bytes builds for a column
 * width and a time. The width comes from a JSON value. Null, zero, empty text and false fall back
 * to 48, numbers are truncated, and text with blanks around it is read as a whole number. A value
 * that can't be read as a width throws text::FieldError, and a readable width outside the accepted
 * range throws RenderError. The receipt's rules are exactly as wide as the width, the time shows
 * day, month, year, hour and minute, and the receipt ends with four line feeds and a cut.
 */
#include "render/fixed_sequences.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "render/render_error.h"

namespace kirna::render {
namespace {

using text::Json;

TEST(DrawerPulse, IsExactlyFiveBytes) {
  // The expected string is given an explicit length of 5, so its 0x00 byte isn't taken as its end.
  EXPECT_EQ(std::string(DRAWER_PULSE), std::string("\x1B\x70\x00\x3C\xFF", 5));
}

const QDateTime kMorning(QDate(2025, 3, 9), QTime(7, 5, 42));

// Labels are padded to eight columns before the colon, the rules are 32 dashes, and kMorning's
// seconds don't appear.
TEST(TestReceipt, IsByteExactForThirtyTwoColumns) {
  std::string want("\x1B\x40\x1B\x61\x01\x1B\x45\x01", 8);
  want += "Kirna Print Agent\n";
  want += std::string("\x1B\x45\x00", 3);
  want += "CETAK UJI\n";
  want += std::string(32, '-') + "\n";
  want += std::string("\x1B\x61\x00", 3);
  want += "Versi   : 1.4.0\n";
  want += "Lebar   : 32 karakter\n";
  want += "Waktu   : 09/03/2025 07:05\n";
  want += std::string(32, '-') + "\n";
  want += "\x1B\x61\x01";
  want += "Printer siap dipakai\n\n\n\n";
  want += std::string("\x1D\x56\x00", 3);
  EXPECT_EQ(test_bytes(32, kMorning), want);
}

struct WidthCase {
  const char* name;
  Json cpl;
  int width;
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class TestReceiptWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(TestReceiptWidth, RulesAndLabelUseTheWidth) {
  const WidthCase& c = GetParam();
  const std::string receipt = test_bytes(c.cpl, kMorning);
  // The newlines on both sides mean a rule one dash longer or shorter would not match.
  const std::string rule = "\n" + std::string(c.width, '-') + "\n";
  EXPECT_NE(receipt.find("CETAK UJI" + rule), std::string::npos);
  EXPECT_NE(receipt.find(": 09/03/2025 07:05" + rule), std::string::npos);
  EXPECT_NE(receipt.find("Lebar   : " + std::to_string(c.width) + " karakter\n"), std::string::npos);
}

// A width of 1 is accepted, and the number 32.9 truncates to 32.
INSTANTIATE_TEST_SUITE_P(Cases, TestReceiptWidth,
                         ::testing::Values(WidthCase{"null_is_48", nullptr, 48}, WidthCase{"zero_is_48", 0, 48},
                                           WidthCase{"empty_text_is_48", "", 48},
                                           WidthCase{"false_is_48", false, 48}, WidthCase{"thirty_two", 32, 32},
                                           WidthCase{"fraction_truncated", 32.9, 32},
                                           WidthCase{"whole_text", " 40 ", 40}, WidthCase{"one", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TestReceipt, TimeIsTwoDigitDayMonthHourMinute) {
  const struct {
    QDateTime at;
    const char* text;
  } cases[] = {{QDateTime(QDate(2024, 1, 2), QTime(0, 0)), "02/01/2024 00:00"},
               {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "31/12/2025 23:59"}};
  for (const auto& c : cases) {
    // Single-digit day, month and hour get a leading zero, and 23:59:59 prints as 23:59, with the
    // seconds dropped, not rounded.
    EXPECT_NE(test_bytes(48, c.at).find(std::string("Waktu   : ") + c.text + "\n"), std::string::npos) << c.text;
  }
}

TEST(TestReceipt, EndsWithFourFeedsAndAFullCut) {
  // Only the tail is checked here, with test_bytes given just a width.
  const std::string receipt = test_bytes(nullptr);
  const std::string tail = std::string("Printer siap dipakai\n\n\n\n") + std::string("\x1D\x56\x00", 3);
  ASSERT_GE(receipt.size(), tail.size());
  EXPECT_EQ(receipt.substr(receipt.size() - tail.size()), tail);
}

TEST(TestReceipt, UnreadableOrUnprintableWidthsFail) {
  // The text "32.5" is unreadable, unlike the number 32.9; arrays and objects are unreadable too.
  for (const Json& cpl : {Json("lebar"), Json("32.5"), Json::array({32}), Json{{"cpl", 32}}}) {
    EXPECT_THROW(test_bytes(cpl, kMorning), text::FieldError) << cpl.dump();
  }
  // These read as numbers but fall outside the range, including the text "1000000000".
  for (const Json& cpl : {Json(-1), Json(1001), Json("1000000000")}) {
    EXPECT_THROW(test_bytes(cpl, kMorning), RenderError) << cpl.dump();
  }
}

}  // namespace
}  // namespace kirna::render
