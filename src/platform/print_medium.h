// The sheet a PDF-collecting print device draws on: what a queue states about
// its medium (resolution, size and margins) turned into the device's
// measurements, and the paper codes of PrintJobOptions as IPP media.
//
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "platform/print_device.h"

namespace kirna::platform {

// A medium as IPP states it: dots per inch per axis, the sheet's size and its
// unprintable margins in hundredths of a millimetre, portrait.
struct MediumSize {
  int dpi_x = 300;
  int dpi_y = 300;
  int width = 21000;  // A4
  int height = 29700;
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The whole sheet in inches, and the device's view of it in dots.
struct MediumLayout {
  double width_inches = 0;
  double height_inches = 0;
  PrintMeasurements device;
};

// The layout of `medium`, turned a quarter to the left for landscape: the
// axes swap, the portrait bottom margin becomes the left one and the portrait
// left margin the top one. Dots are rounded to the nearest whole dot.
MediumLayout medium_layout(const MediumSize& medium, bool landscape);

struct IppPaper {
  std::string name;  // IPP media keyword, e.g. "iso_a4_210x297mm"
  int width = 0;     // hundredths of a millimetre, portrait
  int height = 0;
};

// The IPP medium of a DEVMODE paper code (9 = A4, 1 = letter, …); nullopt
// for a code without one here.
std::optional<IppPaper> ipp_paper(int paper_size);

}  // namespace kirna::platform
