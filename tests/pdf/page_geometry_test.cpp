// Page geometry: destination box, bitmap size with the 300-dpi cap, render
// scale and destination height, every rounding half to even. Expected values
// come from the formulas worked by hand and in Python (whose round() halves
// to even) on the same double-precision products.
#include "pdf/page_geometry.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kirna::pdf {
namespace {

constexpr double kA4W = 595, kA4H = 842;

// The dot-matrix driver of the worked example: 8.0 x 11.0 inches printable.
constexpr DeviceMeasurements kDotMatrix{240, 144, 1920, 1584, 24, 18};
// The other devices use the same field order: dpi across and down, printable width and height in
// dots, then the offsets of the printable area from the paper corner. For example, 1920 / 240 = 8
// in and 1584 / 144 = 11 in. Noscale turns the offsets into the negative box origin, such as -24,
// -18 on the dot-matrix.
constexpr DeviceMeasurements kLaser600{600, 600, 4800, 6600, 50, 50};
constexpr DeviceMeasurements kThermal203{203, 203, 1624, 2233, 20, 20};
constexpr DeviceMeasurements kInkjet300{300, 300, 2400, 3300, 25, 25};

// One row of the parameterised table: the page in points, the device and the scaling mode, then
// the expected destination box, bitmap size, render scale, and a content bottom with the drawn
// height it should give.
struct PageCase {
  const char* name;
  double w, h;
  DeviceMeasurements device;
  Skala skala;
  DestinationBox box;
  PixelSize bitmap;
  // In every row, r is the larger of bitmap width over page width and bitmap height over page
  // height. For example, 1866 / 595 = 3.136134 for A4 on the dot-matrix, and 3300 / 420 = 7.857143
  // beats 2341 / 298 for A6 fit. Rendering at r therefore covers the bitmap on both axes.
  double r;
  int content_bottom;
  // hd is content_bottom x box height / bitmap height, rounded half to even. For the capped
  // 600-dpi row: 1200 x 6600 / 3300 = 2400.
  int hd;
};

class PageGeometry : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageGeometry, BoxBitmapScaleAndDrawnHeight) {
  const PageCase& c = GetParam();
  const DestinationBox box = kotak_tujuan(c.w, c.h, c.device, c.skala);
  EXPECT_EQ(box, c.box);
  const PixelSize bitmap = bitmap_size(box, c.device);
  EXPECT_EQ(bitmap, c.bitmap);
  EXPECT_NEAR(render_scale(bitmap, c.w, c.h), c.r, 5e-7);
  // The content bottom is in bitmap rows, and the drawn height maps it back to destination rows.
  EXPECT_EQ(destination_height(c.content_bottom, box, bitmap), c.hd);

  // plan_page must agree with the individual steps called above, so both paths give the same box,
  // bitmap and scale.
  const PagePlan plan = plan_page(c.w, c.h, c.device, c.skala);
  EXPECT_EQ(plan.box, box);
  EXPECT_EQ(plan.bitmap, bitmap);
  EXPECT_DOUBLE_EQ(plan.scale, render_scale(bitmap, c.w, c.h));
  // The render is resampled down (or kept) to the bitmap on each axis.
  EXPECT_GE(plan.render.width, bitmap.width);
  EXPECT_GE(plan.render.height, bitmap.height);
}

// Physical size on paper: each axis by its own resolution keeps the page's
// aspect, which one resolution for both axes on 240 x 144 would not.
TEST_P(PageGeometry, PrintedPageKeepsItsAspect) {
  const PageCase& c = GetParam();
  const DestinationBox box = kotak_tujuan(c.w, c.h, c.device, c.skala);
  const double printed_w_in = static_cast<double>(box.width) / c.device.dpi_x;
  const double printed_h_in = static_cast<double>(box.height) / c.device.dpi_y;
  // For A4 shrink on the dot-matrix: 1866 / 240 = 7.775 in by 1584 / 144 = 11 in, a ratio of
  // 0.7068 against 595 / 842 = 0.7067. The 0.002 tolerance absorbs rounding to whole dots.
  EXPECT_NEAR(printed_w_in / printed_h_in, c.w / c.h, 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageGeometry,
    ::testing::Values(
        PageCase{"A4_240x144_shrink", kA4W, kA4H, kDotMatrix, Skala::shrink, {0, 0, 1866, 1584}, {1866, 1584},
                 3.136134, 900, 900},
        PageCase{"A4_240x144_fit_same_as_shrink", kA4W, kA4H, kDotMatrix, Skala::fit, {0, 0, 1866, 1584},
                 {1866, 1584}, 3.136134, 900, 900},
        PageCase{"A4_240x144_noscale_at_paper_corner", kA4W, kA4H, kDotMatrix, Skala::noscale,
                 {-24, -18, 1983, 1684}, {1983, 1684}, 3.332773, 900, 900},
        // The 300-dpi cap halves both axes; Hd doubles B back.
        PageCase{"A4_600x600_shrink_capped", kA4W, kA4H, kLaser600, Skala::shrink, {0, 0, 4664, 6600},
                 {2332, 3300}, 3.919328, 1200, 2400},
        PageCase{"A4_203x203_one_pixel_per_dot", kA4W, kA4H, kThermal203, Skala::shrink, {0, 0, 1578, 2233},
                 {1578, 2233}, 2.652101, 1000, 1000},
        PageCase{"A4_300x300_one_pixel_per_dot", kA4W, kA4H, kInkjet300, Skala::shrink, {0, 0, 2332, 3300},
                 {2332, 3300}, 3.919328, 3300, 3300},
        // A3 is larger than the printable area: fit and shrink both reduce it.
        PageCase{"A3_larger_fit", 842, 1191, kInkjet300, Skala::fit, {0, 0, 2333, 3300}, {2333, 3300}, 2.770784,
                 0, 0},
        PageCase{"A3_larger_shrink", 842, 1191, kInkjet300, Skala::shrink, {0, 0, 2333, 3300}, {2333, 3300},
                 2.770784, 3300, 3300},
        PageCase{"A3_larger_shrink_240x144", 842, 1191, kDotMatrix, Skala::shrink, {0, 0, 1866, 1584},
                 {1866, 1584}, 2.216152, 792, 792},
        // A6 is smaller: fit enlarges it to the printable height, shrink keeps it.
        PageCase{"A6_smaller_fit", 298, 420, kInkjet300, Skala::fit, {0, 0, 2341, 3300}, {2341, 3300}, 7.857143,
                 10, 10},
        PageCase{"A6_smaller_shrink", 298, 420, kInkjet300, Skala::shrink, {0, 0, 1242, 1750}, {1242, 1750},
                 4.167785, 10, 10},
        PageCase{"A6_smaller_fit_240x144", 298, 420, kDotMatrix, Skala::fit, {0, 0, 1873, 1584}, {1873, 1584},
                 6.285235, 1584, 1584},
        PageCase{"A6_smaller_shrink_240x144", 298, 420, kDotMatrix, Skala::shrink, {0, 0, 993, 840}, {993, 840},
                 3.332215, 1, 1}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Values just off a half go to the nearest integer. 2^52 + 1 must come back unchanged, because at
// that size a double has no fractional part left.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in, out;
  };
  const std::vector<Case> cases{
      {2.5, 2},       {3.5, 4},      {0.5, 0},   {1.5, 2},       {-2.5, -2}, {-3.5, -4},
      {2.4999999, 2}, {2.5000001, 3}, {1865.558, 1866}, {1583.9999999, 1584}, {-0.4, 0}, {7, 7},
      {4503599627370497.0, 4503599627370497.0},  // 2^52 + 1, already whole
  };
  for (const Case& c : cases) EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
}

TEST(BitmapSize, CapHalvesToEven) {
  // W x 300/600 is an exact half for an odd W: 2332.5 -> 2332, 2333.5 -> 2334.
  struct Case {
    DestinationBox box;
    PixelSize bitmap;
  };
  // Heights follow the same rule: 6601 -> 3300.5 -> 3300, and 6603 -> 3301.5 -> 3302.
  const std::vector<Case> cases{
      {{0, 0, 4665, 6601}, {2332, 3300}},
      {{0, 0, 4667, 6603}, {2334, 3302}},
  };
  for (const Case& c : cases) EXPECT_EQ(bitmap_size(c.box, kLaser600), c.bitmap) << c.box.width;
}

TEST(DestinationHeight, HalvesToEvenAndCoversTheRange) {
  struct Case {
    int b, h, gy, hd;
  };
  // Each expected hd is b x h / gy, rounded half to even, as noted beside it. For example, 3 x 10
  // / 4 = 7.5 goes to 8, and 3 x 6 / 4 = 4.5 goes to 4.
  const std::vector<Case> cases{
      {1, 5, 2, 2},            // 2.5
      {3, 10, 4, 8},           // 7.5
      {3, 6, 4, 4},            // 4.5
      {1, 7, 2, 4},            // 3.5
      {0, 6600, 3300, 0},      // blank above the bottom: nothing drawn
      {3300, 6600, 3300, 6600},
      {1, 1584, 1584, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(destination_height(c.b, {0, 0, 100, c.h}, {100, c.gy}), c.hd) << c.b << " " << c.h << " " << c.gy;
  }
}

TEST(PageGeometryLimits, TinyPageKeepsAOnePixelBitmap) {
  // A 0.01 pt page gives a 0 x 0 box, yet the bitmap and the render keep one pixel each. The drawn
  // height is then 1 x 0 / 1 = 0.
  const PagePlan plan = plan_page(0.01, 0.01, kDotMatrix, Skala::shrink);
  EXPECT_EQ(plan.box, (DestinationBox{0, 0, 0, 0}));
  EXPECT_EQ(plan.bitmap, (PixelSize{1, 1}));
  EXPECT_EQ(plan.render, (PixelSize{1, 1}));
  EXPECT_EQ(destination_height(1, plan.box, plan.bitmap), 0);
}

TEST(PageGeometryLimits, HugePageShrinksIntoThePrintableArea) {
  // 200 x 200 inches, the largest page PDF allows without a user unit.
  const PagePlan plan = plan_page(14400, 14400, kDotMatrix, Skala::shrink);
  EXPECT_EQ(plan.box, (DestinationBox{0, 0, 1920, 1152}));
  EXPECT_EQ(plan.render, (PixelSize{1920, 1920}));
}

TEST(PageGeometryLimits, LargestPaperAt300DpiStaysUnderTheLimit) {
  // A2 without scaling on a 300-dpi printer whose paper is A2.
  const PagePlan plan = plan_page(1191, 1684, {300, 300, 4800, 6800, 0, 0}, Skala::noscale);
  // 4963 x 7017 is about 34.8 million pixels, below the 40000000-pixel limit named in the refusal
  // text further down.
  EXPECT_EQ(plan.render, (PixelSize{4963, 7017}));
}

TEST(PageGeometryLimits, HostileNumbersAreRefusedWithReadableText) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double w, h;
    DeviceMeasurements device;
    Skala skala;
    const char* text;
  };
  const std::vector<Case> cases{
      {"zero width", 0, kA4H, kDotMatrix, Skala::shrink, "Ukuran halaman PDF tidak valid"},
      {"negative height", kA4W, -842, kDotMatrix, Skala::fit, "Ukuran halaman PDF tidak valid"},
      {"NaN page", nan, kA4H, kDotMatrix, Skala::shrink, "Ukuran halaman PDF tidak valid"},
      {"infinite page", kA4W, inf, kDotMatrix, Skala::noscale, "Ukuran halaman PDF tidak valid"},
      {"zero dpi", kA4W, kA4H, {0, 144, 1920, 1584, 0, 0}, Skala::shrink, "Resolusi printer tidak valid: 0 x 144"},
      {"negative dpi", kA4W, kA4H, {240, -144, 1920, 1584, 0, 0}, Skala::noscale, "Resolusi printer tidak valid"},
      {"zero printable area", kA4W, kA4H, {240, 144, 0, 1584, 0, 0}, Skala::fit, "Area cetak printer tidak valid"},
      {"negative printable area", kA4W, kA4H, {240, 144, 1920, -1, 0, 0}, Skala::noscale,
       "Area cetak printer tidak valid"},
      {"negative offset", kA4W, kA4H, {240, 144, 1920, 1584, -5, 0}, Skala::noscale,
       "Offset fisik printer tidak valid"},
      {"int minimum offset", kA4W, kA4H, {240, 144, 1920, 1584, 0, std::numeric_limits<int>::min()}, Skala::noscale,
       "Offset fisik printer tidak valid"},
      // 200 x 200 inches unscaled: 48000 x 48000 pixels.
      {"200 inch page unscaled", 14400, 14400, kDotMatrix, Skala::noscale,
       "Halaman PDF 14400 x 14400 pt terlalu besar untuk dicetak: butuh gambar 48000 x 48000 piksel, batasnya "
       "40000000 piksel"},
      {"box beyond int", 1e12, 1e12, kDotMatrix, Skala::noscale, "terlalu besar untuk printer ini"},
      {"fit on a broken huge printable area", kA4W, kA4H, {300, 300, 2'000'000'000, 2'000'000'000, 0, 0},
       Skala::fit, "terlalu besar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      plan_page(c.w, c.h, c.device, c.skala);
      ADD_FAILURE() << "no GeometryError";
    } catch (const GeometryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

TEST(PageGeometryLimits, StepsRefuseValuesOutsideTheirRange) {
  const DestinationBox box{0, 0, 100, 200};
  // The content bottom must lie between 0 and the bitmap height, here 200. A bitmap height of
  // zero, the divisor in b x h / gy, is refused.
  EXPECT_THROW(destination_height(-1, box, {100, 200}), GeometryError);
  EXPECT_THROW(destination_height(201, box, {100, 200}), GeometryError);
  EXPECT_THROW(destination_height(0, box, {100, 0}), GeometryError);
  EXPECT_THROW(bitmap_size(box, {0, 300, 100, 100, 0, 0}), GeometryError);
  EXPECT_THROW(render_scale({1, 1}, 0, 842), GeometryError);
  // render_size refuses scales of zero, below zero, NaN and infinity, and also 1e300, whose
  // product with an A4 side cannot be a pixel count.
  for (double r : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_THROW(render_size(kA4W, kA4H, r), GeometryError) << r;
  }
}

}  // namespace
}  // namespace kirna::pdf
