// The device's measurements from what a queue states about its medium.
#include <gtest/gtest.h>

#include "platform/print_device_linux.h"
#include "platform/print_medium.h"

namespace kirna::platform {
namespace {

// A4 at 240 × 144 dpi with the margins CUPS states for the PPD imageable
// area "7.2 9 583.2 833" (hundredths of a millimetre).
const MediumSize kPpdA4{240, 144, 20990, 29704, 254, 416, 318, 318};

// Each case runs medium_layout and checks the device numbers and the sheet in inches. The expected
// values come from the sheet length minus its two margins (hundredths of a millimetre) × dpi /
// 2540, rounded to nearest, with the last four MediumSize values acting as the left, right, top
// and bottom margins. For example, PPD A4 across is (20990 − 254 − 416) × 240 / 2540 = 1920, and
// down is (29704 − 318 − 318) × 144 / 2540 ≈ 1647.95, which gives 1648.
TEST(MediumLayout, DotsPerAxisFromSizeAndMargins) {
  // An empty MediumSize acts as A4 at 300 dpi with no margins: 21000 × 300 / 2540 ≈ 2480.3 gives
  // 2480, and 29700 gives ≈ 3507.9, so 3508.
  struct Case {
    const char* what;
    MediumSize medium;
    bool landscape;
    PrintMeasurements expected;  // dpi x/y, printable w/h, offset x/y
    // Sheet size is hundredths of a millimetre / 2540; in landscape the two swap.
    double width_inches, height_inches;
  } cases[] = {
      {"raw queue defaults", MediumSize{}, false, {300, 300, 2480, 3508, 0, 0}, 210 / 25.4, 297 / 25.4},
      {"PPD queue", kPpdA4, false, {240, 144, 1920, 1648, 24, 18}, 20990 / 2540.0, 29704 / 2540.0},
      // Turned a quarter: the axes swap, the bottom margin leads on the left
      // and the left margin on top.
      {"PPD queue, landscape", kPpdA4, true, {144, 240, 1648, 1920, 18, 24}, 29704 / 2540.0, 20990 / 2540.0},
      {"uneven margins, landscape", MediumSize{300, 300, 21000, 29700, 100, 200, 300, 400}, true,
       {300, 300, 3425, 2445, 47, 12}, 29700 / 2540.0, 21000 / 2540.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Uneven landscape: the long side goes across, (29700 − 300 − 400) × 300 / 2540 ≈ 3425.2 gives
    // 3425. offset_x comes from the 400 bottom margin (≈ 47.2, so 47) and offset_y from the 100
    // left margin (≈ 11.8, so 12).
    MediumLayout layout = medium_layout(c.medium, c.landscape);
    EXPECT_EQ(layout.device.dpi_x, c.expected.dpi_x);
    EXPECT_EQ(layout.device.dpi_y, c.expected.dpi_y);
    EXPECT_EQ(layout.device.printable_width, c.expected.printable_width);
    EXPECT_EQ(layout.device.printable_height, c.expected.printable_height);
    EXPECT_EQ(layout.device.offset_x, c.expected.offset_x);
    EXPECT_EQ(layout.device.offset_y, c.expected.offset_y);
    // The expected inches come from floating division, so they are compared within a tolerance
    // rather than exactly.
    EXPECT_NEAR(layout.width_inches, c.width_inches, 1e-9);
    EXPECT_NEAR(layout.height_inches, c.height_inches, 1e-9);
  }
}

// ipp_paper turns a paper code into an IPP media name and the sheet size in hundredths of a
// millimetre; a code it doesn't list gives an empty result.
TEST(IppPaper, DevmodeCodesNameIppMedia) {
  struct Case {
    int code;
    const char* name;
    int width, height;
  } cases[] = {
      {9, "iso_a4_210x297mm", 21000, 29700},      {1, "na_letter_8.5x11in", 21590, 27940},
      {5, "na_legal_8.5x14in", 21590, 35560},     {8, "iso_a3_297x420mm", 29700, 42000},
      {11, "iso_a5_148x210mm", 14800, 21000},     {70, "iso_a6_105x148mm", 10500, 14800},
      {66, "iso_a2_420x594mm", 42000, 59400},     {3, "na_ledger_11x17in", 27940, 43180},
      {6, "na_invoice_5.5x8.5in", 13970, 21590},
  };
  for (const auto& c : cases) {
    auto paper = ipp_paper(c.code);
    ASSERT_TRUE(paper) << c.code;
    EXPECT_EQ(paper->name, c.name);
    EXPECT_EQ(paper->width, c.width) << c.name;
    EXPECT_EQ(paper->height, c.height) << c.name;
  }
  // Zero, negative, unlisted codes between listed ones and a code past the listed range all give
  // no paper.
  for (int unknown : {0, 2, 7, 10, 256, -1}) EXPECT_FALSE(ipp_paper(unknown)) << unknown;
}

// The job's paper code replaces the sheet size, while the queue's margins and dpi stay;
// orientation 2 turns the page, so 144 dpi runs across.
TEST(JobMedium, PaperReplacesTheSheetAndKeepsTheQueuesMargins) {
  PrintJobOptions letter_landscape;
  letter_landscape.paper_size = 1;
  letter_landscape.orientation = 2;
  MediumLayout layout = job_medium(kPpdA4, letter_landscape);
  // Letter 279.4 × 215.9 mm turned, at 144 × 240 dpi.
  EXPECT_NEAR(layout.width_inches, 11.0, 1e-9);
  EXPECT_NEAR(layout.height_inches, 8.5, 1e-9);
  EXPECT_EQ(layout.device.printable_width, 1548);  // (27940 − 636) × 144 / 2540
  EXPECT_EQ(layout.device.printable_height, 1977);  // (21590 − 670) × 240 / 2540
  // 18 is the queue's 318 bottom margin × 144 / 2540, as in the landscape layout case.
  EXPECT_EQ(layout.device.offset_x, 18);

  // An unknown paper code leaves the queue's A4 in place; with orientation 1 the numbers match the
  // portrait PPD case.
  PrintJobOptions unknown_paper;
  unknown_paper.paper_size = 12345;
  unknown_paper.orientation = 1;
  MediumLayout kept = job_medium(kPpdA4, unknown_paper);
  EXPECT_EQ(kept.device.printable_width, 1920);
  EXPECT_EQ(kept.device.printable_height, 1648);
}

}  // namespace
}  // namespace kirna::platform
