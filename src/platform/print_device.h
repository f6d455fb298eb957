// A printer drawn on page by page, for documents the agent rasterises itself
// (PDF notes): the device's measurements, one document of pages, and 8-bit
// grey bitmaps stretched onto device rectangles.
//
// Device coordinates are dots with the origin at the top-left corner of the
// printable area; a rectangle may start at negative coordinates (the paper's
// unprintable band).
//
// Implementations: GDI on Windows (print_device_win32.cpp); on Linux the
// CUPS queue's measurements with the pages collected and submitted as one
// PDF job at end_doc (print_device_cups.cpp); the folder spooler's printers
// get the same PDF as "<seq>-<document name>.pdf" in their folder
// (print_device_folder.cpp). Which one is used follows KIRNA_SPOOLER, like
// the spooler.
//
// Thread-safety: one PrintDocument per thread; several may exist at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kirna::platform {

// A failed device call: the Windows error code where there is one, the
// function it corresponds to, and the system's message; what() reads like
// the spooler's failures: "(code, 'Function', 'message')".
class PrintDeviceError : public std::runtime_error {
 public:
  PrintDeviceError(long code, std::string function, std::string message);
  long code() const { return code_; }
  const std::string& function() const { return function_; }
  const std::string& message() const { return message_; }

 private:
  long code_;
  std::string function_;
  std::string message_;
};

struct PrintMeasurements {
  int dpi_x = 0;             // LOGPIXELSX
  int dpi_y = 0;             // LOGPIXELSY
  int printable_width = 0;   // HORZRES, dots
  int printable_height = 0;  // VERTRES, dots
  int offset_x = 0;          // PHYSICALOFFSETX, dots from the paper's edge
  int offset_y = 0;          // PHYSICALOFFSETY
};

struct PrintJobOptions {
  std::optional<int> orientation;  // DEVMODE dmOrientation: 1 portrait, 2 landscape
  std::optional<int> paper_size;   // DEVMODE dmPaperSize (9 = A4, …)
};

// An 8-bit grey image: `height` rows of `stride` bytes, `width` used.
struct GreyImage {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

class PrintDocument {
 public:
  // Releases the device on every path; a document started and not ended is
  // aborted (nothing is printed).
  virtual ~PrintDocument() = default;

  virtual PrintMeasurements measurements() const = 0;
  virtual void start_doc(const std::string& name) = 0;  // StartDoc
  virtual void start_page() = 0;                        // StartPage
  // StretchDIBits, source copy: `image` upright onto (x, y, width, height).
  virtual void draw_grey(const GreyImage& image, int x, int y, int width, int height) = 0;
  virtual void end_page() = 0;   // EndPage
  virtual void end_doc() = 0;    // EndDoc
  virtual void abort_doc() = 0;  // AbortDoc: the started document is discarded
};

// Opens `printer` with `options` applied to its defaults (on Windows the
// merged DEVMODE and CreateDC). Throws PrintDeviceError before any job
// exists when the printer is unknown or cannot be opened.
std::unique_ptr<PrintDocument> open_print_document(const std::string& printer, const PrintJobOptions& options);

}  // namespace kirna::platform
