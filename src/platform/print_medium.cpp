/*
 * Turns a portrait medium, stated in hundredths of a millimetre, into the sheet in inches and the
 * device's dots, turned for landscape when asked. It also maps DEVMODE paper codes to IPP media
 * keywords with their portrait sizes. Nothing is kept between calls.
 */
#include "platform/print_medium.h"

#include <cmath>
#include <utility>

namespace kirna::platform {
namespace {

constexpr double kHundredthsPerInch = 2540.0;

// For example, A4's 21000 wide at 300 dpi gives 21000 × 300 / 2540 = 2480.3, rounded to 2480 dots.
int dots(int hundredths, int dpi) { return static_cast<int>(std::lround(hundredths * dpi / kHundredthsPerInch)); }

}  // namespace

MediumLayout medium_layout(const MediumSize& portrait, bool landscape) {
  MediumSize s = portrait;
  if (landscape) {
    std::swap(s.dpi_x, s.dpi_y);
    std::swap(s.width, s.height);
    // Margins are read from `portrait`, not `s`, because each assignment overwrites a field that a
    // later one would still need.
    s.left = portrait.bottom;
    s.top = portrait.left;
    s.right = portrait.top;
    s.bottom = portrait.right;
  }
  MediumLayout layout;
  layout.width_inches = s.width / kHundredthsPerInch;
  layout.height_inches = s.height / kHundredthsPerInch;
  layout.device.dpi_x = s.dpi_x;
  layout.device.dpi_y = s.dpi_y;
  // The printable area is the sheet minus both margins on that axis, and the offsets are the left
  // and top margins, all in dots.
  layout.device.printable_width = dots(s.width - s.left - s.right, s.dpi_x);
  layout.device.printable_height = dots(s.height - s.top - s.bottom, s.dpi_y);
  layout.device.offset_x = dots(s.left, s.dpi_x);
  layout.device.offset_y = dots(s.top, s.dpi_y);
  return layout;
}

std::optional<IppPaper> ipp_paper(int paper_size) {
  switch (paper_size) {
    case 1:
      return IppPaper{"na_letter_8.5x11in", 21590, 27940};
    case 3:
      return IppPaper{"na_ledger_11x17in", 27940, 43180};
    case 5:
      return IppPaper{"na_legal_8.5x14in", 21590, 35560};
    case 6:
      return IppPaper{"na_invoice_5.5x8.5in", 13970, 21590};
    case 8:
      return IppPaper{"iso_a3_297x420mm", 29700, 42000};
    case 9:
      return IppPaper{"iso_a4_210x297mm", 21000, 29700};
    case 11:
      return IppPaper{"iso_a5_148x210mm", 14800, 21000};
    case 66:
      return IppPaper{"iso_a2_420x594mm", 42000, 59400};
    case 70:
      return IppPaper{"iso_a6_105x148mm", 10500, 14800};
    default:
      // Unlisted codes give nullopt, so the sheet keeps the queue's size and no media keyword is
      // sent.
      return std::nullopt;
  }
}

}  // namespace kirna::platform
