// Where and how large a PDF page lands on a printer: the destination box in
// device dots, the size of the grey bitmap sent for it and the scale it is
// rendered at. Each axis is scaled by the printer's own resolution on that
// axis, so a page keeps its physical size on drivers whose horizontal and
// vertical resolutions differ (dot-matrix drivers at 240 x 144 dpi).
// Pure; thread-safe.
//
// Hostile numbers are refused, never clamped: a page size or device
// measurement that is not a finite positive number (offsets: not negative),
// or a result that does not fit the device's int coordinates, throws
// GeometryError with a readable text. The bitmap stays at least 1 x 1 pixel
// however small the page. plan_page() also refuses a page whose render
// would exceed MAKS_PIKSEL_RENDER pixels.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "pdf/pdf_options.h"

namespace kirna::pdf {

// Highest bitmap resolution sent to the printer on either axis, in pixels
// per inch; a finer printer gets a smaller bitmap that its driver stretches.
inline constexpr int DPI_RENDER_MAKS = 300;

// Largest page render (pixels) a page may need. The render is at least as
// large as the bitmap on each axis, so this bounds the memory of one page:
// A2, the largest paper of KODE_KERTAS, needs 4961 x 7016 = 34.8 million
// pixels at 300 dpi (about 140 MB as 32-bit pixels). Only "noscale" pages
// larger than the paper or broken device measurements go beyond it; "fit"
// and "shrink" bring any page into the printable area first.
inline constexpr std::int64_t MAKS_PIKSEL_RENDER = 40'000'000;

class GeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// v rounded to the nearest whole number, an exact half going to the even
// neighbour (2.5 -> 2, 3.5 -> 4), whatever the floating-point rounding mode.
double round_half_even(double v);

// What the printer reports for its device context, in dots (GetDeviceCaps:
// LOGPIXELSX/Y, HORZRES/VERTRES, PHYSICALOFFSETX/Y).
struct DeviceMeasurements {
  int dpi_x = 0;
  int dpi_y = 0;
  int printable_width = 0;
  int printable_height = 0;
  int offset_x = 0;  // paper's top-left corner to the printable area's
  int offset_y = 0;
};

// A rectangle in device dots, origin at the printable area's top-left corner.
struct DestinationBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DestinationBox&) const = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The box a page of page_w_pt x page_h_pt points (1/72 inch) is drawn into.
// "fit" scales it to the printable area (up or down), "shrink" only down,
// "noscale" not at all; fit and shrink place it at the printable area's
// corner (0, 0), noscale at the paper's corner (-offset x, -offset y).
// Never centred, never rotated.
DestinationBox kotak_tujuan(double page_w_pt, double page_h_pt, const DeviceMeasurements& device, Skala skala);

// gx x gy: one pixel per dot on an axis of at most DPI_RENDER_MAKS dpi,
// DPI_RENDER_MAKS pixels per inch on a finer one; at least 1 x 1.
PixelSize bitmap_size(const DestinationBox& box, const DeviceMeasurements& device);

// r in pixels per point: the larger of gx / w and gy / h, so the page is
// rendered once at the finer axis' scale and resampled to gx x gy.
double render_scale(PixelSize bitmap, double page_w_pt, double page_h_pt);

// The pixel size of a render of the page at scale r (each side rounded, at
// least 1); never smaller than the bitmap it is resampled to.
PixelSize render_size(double page_w_pt, double page_h_pt, double r);

// Hd: the device height of the bitmap's rows 0 .. content_bottom - 1
// (content_bottom B between 0 and gy), round(B x H / gy).
int destination_height(int content_bottom, const DestinationBox& box, PixelSize bitmap);

// All of one page's geometry, computed before anything is rendered.
struct PagePlan {
  DestinationBox box;
  PixelSize bitmap;     // gx x gy
  double scale = 0.0;   // r
  PixelSize render;     // render_size at r
};

// kotak_tujuan, bitmap_size, render_scale and render_size in one; throws
// GeometryError when the render would exceed MAKS_PIKSEL_RENDER pixels.
PagePlan plan_page(double page_w_pt, double page_h_pt, const DeviceMeasurements& device, Skala skala);

}  // namespace kirna::pdf
