// PrintDocument on a GDI printer device context: the printer's defaults
// merged with the requested orientation and paper by its driver, then
// CreateDC("WINSPOOL") and one StartDoc..EndDoc of StretchDIBits pages.
#include "platform/print_device.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/spooler.h"
#include "platform/spooler_win32.h"

namespace kirna::platform {
namespace {

using win32::system_message;

// Reads GetLastError first, before anything else can overwrite it.
[[noreturn]] void fail(const char* function) {
  const DWORD code = GetLastError();
  // GDI calls often fail without setting an error; the success text would
  // hide that anything went wrong.
  if (code == ERROR_SUCCESS) throw PrintDeviceError(0, function, "The printer reported a failure without a reason.");
  throw PrintDeviceError(static_cast<long>(code), function, system_message(code));
}

[[noreturn]] void fail_with(DWORD code, const char* function) {
  throw PrintDeviceError(static_cast<long>(code), function, system_message(code));
}

// The shared UTF-8 conversion reports as a spooler failure; here it is a
// device failure with the same code, step and text.
std::wstring to_wide(const std::string& utf8, const char* function) {
  try {
    return win32::to_wide(utf8, function);
  } catch (const SpoolerError& e) {
    throw PrintDeviceError(e.code(), e.function(), e.message());
  }
}

class PrinterHandleGuard {
 public:
  explicit PrinterHandleGuard(HANDLE handle) : handle_(handle) {}
  ~PrinterHandleGuard() { ClosePrinter(handle_); }
  PrinterHandleGuard(const PrinterHandleGuard&) = delete;
  PrinterHandleGuard& operator=(const PrinterHandleGuard&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// DEVMODE and PRINTER_INFO_2 hold pointers and 32-bit fields: 8-byte
// aligned storage.
using AlignedBuffer = std::vector<std::uint64_t>;

AlignedBuffer aligned_buffer(size_t bytes) { return AlignedBuffer((bytes + 7) / 8, 0); }

// The printer's default DEVMODE (PRINTER_INFO_2) with `options` applied,
// completed by the driver. The printer handle is closed on every path.
AlignedBuffer merged_devmode(std::wstring& name, const PrintJobOptions& options) {
  HANDLE raw = nullptr;
  if (!OpenPrinterW(name.data(), &raw, nullptr)) fail("OpenPrinter");
  PrinterHandleGuard printer(raw);

  AlignedBuffer info_buffer;
  DWORD needed = 0;
  // The settings may grow between the sizing call and the fetch; ask again then.
  for (int attempt = 0;; ++attempt) {
    const DWORD size = static_cast<DWORD>(info_buffer.size() * sizeof(std::uint64_t));
    auto* data = info_buffer.empty() ? nullptr : reinterpret_cast<BYTE*>(info_buffer.data());
    if (GetPrinterW(printer.get(), 2, data, size, &needed)) break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || attempt == 4) fail("GetPrinter");
    info_buffer = aligned_buffer(needed);
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(info_buffer.data());
  if (info->pDevMode == nullptr) fail_with(ERROR_INVALID_DATA, "GetPrinter");
  const DEVMODEW& defaults = *info->pDevMode;

  // The driver may write back a larger DEVMODE than the stored one; size the
  // buffer for whichever is larger.
  const LONG driver_size = DocumentPropertiesW(nullptr, printer.get(), name.data(), nullptr, nullptr, 0);
  if (driver_size < 0) fail("DocumentProperties");
  const size_t stored_size = size_t{defaults.dmSize} + defaults.dmDriverExtra;
  AlignedBuffer devmode_buffer = aligned_buffer(std::max(stored_size, static_cast<size_t>(driver_size)));
  auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_buffer.data());
  std::memcpy(devmode, &defaults, stored_size);

  if (options.orientation) {
    devmode->dmOrientation = static_cast<short>(*options.orientation);
    devmode->dmFields |= DM_ORIENTATION;
  }
  if (options.paper_size) {
    devmode->dmPaperSize = static_cast<short>(*options.paper_size);
    devmode->dmFields |= DM_PAPERSIZE;
  }
  // Always merged, also with nothing requested: the driver completes the
  // stored settings the same way every time.
  if (DocumentPropertiesW(nullptr, printer.get(), name.data(), devmode, devmode, DM_IN_BUFFER | DM_OUT_BUFFER) <
      0) {
    fail("DocumentProperties");
  }
  return devmode_buffer;
}

// An 8-bit DIB whose colour index is its grey level.
struct GreyBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD palette[256];
};

class GdiPrintDocument : public PrintDocument {
 public:
  explicit GdiPrintDocument(HDC dc) : dc_(dc) {
    measurements_.dpi_x = GetDeviceCaps(dc_, LOGPIXELSX);
    measurements_.dpi_y = GetDeviceCaps(dc_, LOGPIXELSY);
    measurements_.printable_width = GetDeviceCaps(dc_, HORZRES);
    measurements_.printable_height = GetDeviceCaps(dc_, VERTRES);
    measurements_.offset_x = GetDeviceCaps(dc_, PHYSICALOFFSETX);
    measurements_.offset_y = GetDeviceCaps(dc_, PHYSICALOFFSETY);
  }

  ~GdiPrintDocument() override {
    if (started_) AbortDoc(dc_);
    DeleteDC(dc_);
  }

  GdiPrintDocument(const GdiPrintDocument&) = delete;
  GdiPrintDocument& operator=(const GdiPrintDocument&) = delete;

  PrintMeasurements measurements() const override { return measurements_; }

  void start_doc(const std::string& name) override {
    std::wstring wide = to_wide(name, "StartDoc");
    DOCINFOW info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = wide.c_str();
    info.lpszOutput = nullptr;
    if (StartDocW(dc_, &info) <= 0) fail("StartDoc");
    started_ = true;
  }

  void start_page() override {
    if (StartPage(dc_) <= 0) fail("StartPage");
  }

  void draw_grey(const GreyImage& image, int x, int y, int width, int height) override {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || image.stride < image.width) {
      fail_with(ERROR_INVALID_PARAMETER, "StretchDIBits");
    }
    GreyBitmapInfo info{};
    info.header.biSize = sizeof(info.header);
    info.header.biWidth = image.width;
    // Negative height: a top-down DIB, row 0 is the top row, as in `image`.
    info.header.biHeight = -image.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    for (int level = 0; level < 256; ++level) {
      const auto v = static_cast<BYTE>(level);
      info.palette[level] = RGBQUAD{v, v, v, 0};
    }

    // DIB rows are padded to four bytes; copy when the image's rows differ.
    const size_t dib_stride = (static_cast<size_t>(image.width) + 3) & ~size_t{3};
    const std::uint8_t* bits = image.pixels;
    std::vector<std::uint8_t> copy;
    if (static_cast<size_t>(image.stride) != dib_stride) {
      copy.assign(dib_stride * static_cast<size_t>(image.height), 0);
      for (int row = 0; row < image.height; ++row) {
        std::memcpy(copy.data() + dib_stride * static_cast<size_t>(row),
                    image.pixels + static_cast<size_t>(image.stride) * static_cast<size_t>(row),
                    static_cast<size_t>(image.width));
      }
      bits = copy.data();
    }

    const int lines = StretchDIBits(dc_, x, y, width, height, 0, 0, image.width, image.height, bits,
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) fail("StretchDIBits");
  }

  void end_page() override {
    if (EndPage(dc_) <= 0) fail("EndPage");
  }

  void end_doc() override {
    if (EndDoc(dc_) <= 0) fail("EndDoc");
    started_ = false;
  }

  void abort_doc() override {
    // Whatever AbortDoc answers, this document is over: the destructor must
    // not abort it a second time.
    started_ = false;
    if (AbortDoc(dc_) <= 0) fail("AbortDoc");
  }

 private:
  HDC dc_;
  bool started_ = false;
  PrintMeasurements measurements_;
};

}  // namespace

std::unique_ptr<PrintDocument> open_print_document(const std::string& printer, const PrintJobOptions& options) {
  // An empty name would open the print server itself, and text after a NUL
  // would be dropped, naming a different printer.
  if (printer.empty() || printer.find('\0') != std::string::npos) {
    fail_with(ERROR_INVALID_PRINTER_NAME, "OpenPrinter");
  }
  std::wstring name = to_wide(printer, "OpenPrinter");
  const AlignedBuffer devmode = merged_devmode(name, options);
  HDC dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (dc == nullptr) fail("CreateDC");
  try {
    return std::make_unique<GdiPrintDocument>(dc);
  } catch (...) {
    DeleteDC(dc);
    throw;
  }
}

}  // namespace kirna::platform
