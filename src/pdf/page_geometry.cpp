/*
 * Computes where a PDF page lands on a printer and how large its rasters are, in the order
 * plan_page runs the steps: kotak_tujuan scales the page into a box of device dots, bitmap_size
 * caps that box at DPI_RENDER_MAKS pixels per inch, render_scale picks one points-to-pixels factor
 * and render_size turns it into the render's pixel size. Each step checks its own inputs and
 * throws GeometryError quoting the offending numbers instead of clamping. All rounding goes
 * through round_half_even, so results do not depend on the floating-point rounding mode.
 */
#include "pdf/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace kirna::pdf {

namespace {

constexpr double kPointsPerInch = 72.0;

// "%g" gives a short text such as "595.276"; 32 bytes hold any double printed this way.
std::string number_text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

std::string page_text(double w, double h) { return number_text(w) + " x " + number_text(h) + " pt"; }

// NaN fails isfinite; zero and negatives fail the comparison.
bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

void check_page(double w, double h) {
  if (!positive_finite(w) || !positive_finite(h)) {
    throw GeometryError("Ukuran halaman PDF tidak valid: " + page_text(w, h));
  }
}

void check_resolution(const DeviceMeasurements& d) {
  if (d.dpi_x <= 0 || d.dpi_y <= 0) {
    throw GeometryError("Resolusi printer tidak valid: " + std::to_string(d.dpi_x) + " x " + std::to_string(d.dpi_y) +
                        " dpi");
  }
}

// Resolution and printable size must be positive, while offsets may be zero.
void check_measurements(const DeviceMeasurements& d) {
  check_resolution(d);
  if (d.printable_width <= 0 || d.printable_height <= 0) {
    throw GeometryError("Area cetak printer tidak valid: " + std::to_string(d.printable_width) + " x " +
                        std::to_string(d.printable_height) + " titik");
  }
  if (d.offset_x < 0 || d.offset_y < 0) {
    throw GeometryError("Offset fisik printer tidak valid: " + std::to_string(d.offset_x) + ", " +
                        std::to_string(d.offset_y) + " titik");
  }
}

// Whether a rounded value converts to int; converting one that does not fit
// (NaN and infinities included) is undefined behaviour.
bool fits_int(double rounded) {
  // NaN fails both comparisons, so it never fits.
  return rounded >= static_cast<double>(std::numeric_limits<int>::min()) &&
         rounded <= static_cast<double>(std::numeric_limits<int>::max());
}

}  // namespace

double round_half_even(double v) {
  if (!std::isfinite(v)) return v;
  const double below = std::floor(v);
  const double fraction = v - below;  // exact for every finite double
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  // An exact half goes to the even neighbour, negatives included: for -2.5, below is -3, fmod
  // gives -1, so the result is -2.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

DestinationBox kotak_tujuan(double page_w_pt, double page_h_pt, const DeviceMeasurements& device, Skala skala) {
  check_page(page_w_pt, page_h_pt);
  check_measurements(device);
  // Both the page and the printable area are taken to inches, each device axis through its own
  // dpi.
  const double wi = page_w_pt / kPointsPerInch;
  const double hi = page_h_pt / kPointsPerInch;
  const double dx = device.dpi_x;
  const double dy = device.dpi_y;
  const double awi = device.printable_width / dx;
  const double ahi = device.printable_height / dy;
  // f is the largest factor that fits both axes: a 720 x 792 pt page (10 x 11 in) on 1920 x 1584
  // dots at 240 x 144 dpi (8 x 11 in) gives f = min(0.8, 1.0) = 0.8.
  const double f = std::min(awi / wi, ahi / hi);
  double s = 1.0;
  if (skala == Skala::fit) s = f;
  // shrink never enlarges; any other Skala (noscale) keeps s = 1.
  if (skala == Skala::shrink) s = std::min(1.0, f);
  // With the example's s = 0.8 the box becomes 10 x 0.8 x 240 = 1920 dots wide and 11 x 0.8 x 144
  // = 1267.2, so 1267 high.
  const double width = round_half_even(wi * s * dx);
  const double height = round_half_even(hi * s * dy);
  if (!fits_int(width) || !fits_int(height)) {
    throw GeometryError("Halaman PDF " + page_text(page_w_pt, page_h_pt) + " terlalu besar untuk printer ini");
  }
  DestinationBox box{0, 0, static_cast<int>(width), static_cast<int>(height)};
  if (skala == Skala::noscale) {
    // Coordinates are relative to the printable area, so negative offsets put the page's corner on
    // the paper's corner.
    box.x = -device.offset_x;
    box.y = -device.offset_y;
  }
  return box;
}

PixelSize bitmap_size(const DestinationBox& box, const DeviceMeasurements& device) {
  check_resolution(device);
  // A 600 dpi axis gets 300 / 600 = 0.5, turning 2000 dots into 1000 pixels; an axis of 300 dpi or
  // less keeps one pixel per dot.
  const double cap_x = std::min(1.0, static_cast<double>(DPI_RENDER_MAKS) / device.dpi_x);
  const double cap_y = std::min(1.0, static_cast<double>(DPI_RENDER_MAKS) / device.dpi_y);
  // Never more pixels than dots, so the results fit an int like the box does.
  const double gx = std::max(1.0, round_half_even(box.width * cap_x));
  const double gy = std::max(1.0, round_half_even(box.height * cap_y));
  return {static_cast<int>(gx), static_cast<int>(gy)};
}

double render_scale(PixelSize bitmap, double page_w_pt, double page_h_pt) {
  check_page(page_w_pt, page_h_pt);
  // The larger factor makes the render at least the bitmap's size on both axes: a 1920 x 1267
  // bitmap for 720 x 792 pt gives 2.667 and 1.6, so r = 2.667 and a 1920 x 2112 render shrunk
  // vertically.
  return std::max(bitmap.width / page_w_pt, bitmap.height / page_h_pt);
}

PixelSize render_size(double page_w_pt, double page_h_pt, double r) {
  check_page(page_w_pt, page_h_pt);
  const double width = std::max(1.0, round_half_even(page_w_pt * r));
  const double height = std::max(1.0, round_half_even(page_h_pt * r));
  // r is tested here because std::max(1.0, NaN) yields 1.0, which would otherwise pass as a valid
  // side.
  if (!positive_finite(r) || !fits_int(width) || !fits_int(height)) {
    throw GeometryError("Halaman PDF " + page_text(page_w_pt, page_h_pt) + " tidak dapat digambar pada skala " +
                        number_text(r));
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

int destination_height(int content_bottom, const DestinationBox& box, PixelSize bitmap) {
  // content_bottom may equal the bitmap height (every row has content) or be 0 (none).
  if (bitmap.height < 1 || content_bottom < 0 || content_bottom > bitmap.height) {
    throw GeometryError("Batas isi halaman " + std::to_string(content_bottom) + " di luar gambar setinggi " +
                        std::to_string(bitmap.height) + " piksel");
  }
  // B x H is exact in 64 bits and in a double (both factors below 2^31).
  const auto product = static_cast<std::int64_t>(content_bottom) * box.height;
  // For B = 1001 rows of a 3000-row bitmap in a 6001-dot box: 1001 x 6001 / 3000 = 2002.33, giving
  // 2002 dots.
  return static_cast<int>(round_half_even(static_cast<double>(product) / bitmap.height));
}

PagePlan plan_page(double page_w_pt, double page_h_pt, const DeviceMeasurements& device, Skala skala) {
  PagePlan plan;
  plan.box = kotak_tujuan(page_w_pt, page_h_pt, device, skala);
  plan.bitmap = bitmap_size(plan.box, device);
  plan.scale = render_scale(plan.bitmap, page_w_pt, page_h_pt);
  plan.render = render_size(page_w_pt, page_h_pt, plan.scale);
  // The pixel count is taken in 64 bits so two large sides cannot overflow an int before the limit
  // check.
  const std::int64_t pixels = static_cast<std::int64_t>(plan.render.width) * plan.render.height;
  if (pixels > MAKS_PIKSEL_RENDER) {
    throw GeometryError("Halaman PDF " + page_text(page_w_pt, page_h_pt) + " terlalu besar untuk dicetak: butuh gambar " +
                        std::to_string(plan.render.width) + " x " + std::to_string(plan.render.height) +
                        " piksel, batasnya " + std::to_string(MAKS_PIKSEL_RENDER) + " piksel");
  }
  return plan;
}

}  // namespace kirna::pdf
