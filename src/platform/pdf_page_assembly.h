// Pages of one document assembled into a PDF in memory (Qt's PDF writer):
// every page is the whole sheet of a MediumLayout and every grey bitmap is
// placed at its device rectangle, so that a printer driver prints it at its
// true physical size. Device rectangles are in dots relative to the
// printable area, as PrintDocument draws them.
//
// Linux side (QtGui). One assembly per thread.
#pragma once

#include <memory>
#include <string>

#include "platform/print_device.h"
#include "platform/print_medium.h"

namespace kirna::platform {

class PdfPageAssembly {
 public:
  explicit PdfPageAssembly(const MediumLayout& layout);
  ~PdfPageAssembly();
  PdfPageAssembly(const PdfPageAssembly&) = delete;
  PdfPageAssembly& operator=(const PdfPageAssembly&) = delete;

  void start_page();
  // `image` stretched onto the dots (x, y) to (x + width, y + height).
  void draw_grey(const GreyImage& image, int x, int y, int width, int height);
  int pages() const;
  // The whole PDF; the assembly takes no more pages afterwards. Empty when
  // no page was started.
  std::string finish();

 private:
  struct Writer;
  MediumLayout layout_;
  std::unique_ptr<Writer> writer_;
  int pages_ = 0;
};

}  // namespace kirna::platform
