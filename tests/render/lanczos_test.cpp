// Lanczos-3 resampling, checked against ImageMagick's own Lanczos filter
// (`convert in.png -filter Lanczos -resize WxH! -depth 16 out.png`) run at
// test time.
// - ImageMagick 6 resizes sRGB and grey PNGs in their stored, gamma-encoded
//   values (a 1-pixel black/white checkerboard halves to mean 127, not the
//   188 of linear light), as this module does, so values compare directly.
// - Its 8-bit output lands about half a level below the exact result (it
//   rounds down), so the reference is taken at 16 bits and compared with
//   our rounded 8-bit values: a perfect match is within 0.5 of a level.
#include "render/lanczos.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <string>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kirna::render {
namespace {

QImage gradient_photo() {
  // Red ramps from 0 to 255 across, green from 0 to 255 down, and blue swings between 28 and 228,
  // giving smooth detail in all three channels.
  QImage image(300, 200, QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Integer division makes the last column exactly 255: 299 * 255 / 299.
      const int r = x * 255 / 299;
      const int g = y * 255 / 199;
      const int b = static_cast<int>(128 + 100 * std::sin(x / 13.0) * std::cos(y / 17.0));
      image.setPixel(x, y, qRgb(r, g, b));
    }
  }
  return image;
}

// White with a black rectangle, a red disc and a blue bar, so sharp edges in each channel show any
// ringing.
QImage hard_edged_logo() {
  QImage image(277, 277, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawRect(20, 30, 120, 80);
  painter.setBrush(QColor(200, 0, 0));
  painter.drawEllipse(130, 120, 120, 120);
  painter.setBrush(QColor(0, 0, 160));
  painter.drawRect(30, 200, 7, 60);  // thinner than the shrink can keep
  return image;
}

// Square size 1 alternates every pixel, the finest detail a shrink has to average away.
QImage checkerboard(int size, int square) {
  QImage image(size, size, QImage::Format_Grayscale8);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      image.setPixel(x, y, ((x / square + y / square) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
  }
  return image;
}

struct Case {
  const char* name;
  std::function<QImage()> make;
  int width, height;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " to " << c.width << "x" << c.height; }

struct Difference {
  double max = 0;
  double mean = 0;
};

// Our 8-bit channels against the 16-bit reference, in 8-bit levels.
Difference compare(const QImage& ours, const QImage& reference16) {
  // Ours keeps the source format, so it is either Grayscale8 or RGB888, read below as 1 or 3 bytes
  // per pixel.
  const bool grey = ours.format() == QImage::Format_Grayscale8;
  // Converting to a 16-bit layout lets each channel be read as a quint16 whatever format the PNG
  // was loaded in.
  const QImage ref = reference16.convertToFormat(grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
  Difference d;
  double sum = 0;
  long long count = 0;
  auto add = [&](int mine, double theirs16) {
    // Dividing by 257 maps 65535 to 255 and any exact 8-bit level v stored as 257 × v back to v;
    // for example, 32896 gives 128.
    const double diff = std::fabs(mine - theirs16 / 257.0);
    d.max = std::max(d.max, diff);
    sum += diff;
    ++count;
  };
  for (int y = 0; y < ours.height(); ++y) {
    const uchar* mine = ours.constScanLine(y);
    if (grey) {
      const auto* theirs = reinterpret_cast<const quint16*>(ref.constScanLine(y));
      for (int x = 0; x < ours.width(); ++x) add(mine[x], theirs[x]);
    } else {
      const auto* theirs = reinterpret_cast<const QRgba64*>(ref.constScanLine(y));
      for (int x = 0; x < ours.width(); ++x) {
        add(mine[3 * x], theirs[x].red());
        add(mine[3 * x + 1], theirs[x].green());
        add(mine[3 * x + 2], theirs[x].blue());
      }
    }
  }
  // count is above zero because sizes are positive and the sizes were asserted equal.
  d.mean = sum / static_cast<double>(count);
  return d;
}

class LanczosVsImageMagick : public ::testing::TestWithParam<Case> {};

TEST_P(LanczosVsImageMagick, MatchesWithinOneLevel) {
  const Case& c = GetParam();
  // The directory and both PNGs are removed when it goes out of scope.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage source = c.make();
  const QString in = dir.filePath("in.png");
  const QString out = dir.filePath("out.png");
  ASSERT_TRUE(source.save(in, "PNG"));

  const QString size = QString("%1x%2!").arg(c.width).arg(c.height);
  // The "!" makes ImageMagick use exactly this size, ignoring the aspect ratio. The exit code is 0
  // only when convert ran and succeeded.
  const int rc = QProcess::execute("convert", {in, "-filter", "Lanczos", "-resize", size, "-depth", "16", out});
  ASSERT_EQ(rc, 0) << "ImageMagick's convert did not run (scripts/setup installs imagemagick)";
  QImage reference(out);
  ASSERT_FALSE(reference.isNull());

  const QImage ours = lanczos3_resize(source, c.width, c.height);
  ASSERT_EQ(ours.size(), QSize(c.width, c.height));
  ASSERT_EQ(ours.format(), source.format());

  const Difference d = compare(ours, reference);
  // Recorded in the gtest XML report as well as printed, so drift can be tracked even when the
  // test passes.
  RecordProperty("max_abs_diff", std::to_string(d.max));
  RecordProperty("mean_abs_diff", std::to_string(d.mean));
  std::cout << c.name << ": max abs diff " << d.max << ", mean " << d.mean << " levels\n";
  // At most one level off per channel and half a level on average; the 16-bit reference makes 0.5
  // the exact-match floor.
  EXPECT_LE(d.max, 1.0) << c.name << ": max abs diff " << d.max << ", mean " << d.mean;
  EXPECT_LE(d.mean, 0.5) << c.name << ": max abs diff " << d.max << ", mean " << d.mean;
}

// Shrinks, enlargements and squashes of each kind of image, plus cases that change only one axis,
// so each direction of the resize is compared on its own.
INSTANTIATE_TEST_SUITE_P(
    Images, LanczosVsImageMagick,
    ::testing::Values(Case{"GradientShrunk", gradient_photo, 123, 77},
                      Case{"GradientEnlarged", gradient_photo, 410, 250},
                      Case{"LogoToReceiptWidth", hard_edged_logo, 250, 249},
                      Case{"LogoSquashed", hard_edged_logo, 100, 180},
                      Case{"FineCheckerboard", [] { return checkerboard(64, 1); }, 45, 45},
                      Case{"CoarseCheckerboard", [] { return checkerboard(101, 4); }, 64, 37},
                      Case{"CheckerboardDownOnly", [] { return checkerboard(101, 4); }, 101, 61},
                      Case{"LogoAcrossOnly", hard_edged_logo, 160, 277},
                      Case{"LogoTallerOnly", hard_edged_logo, 277, 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lanczos, KeepsFlatImagesFlatAndSameSizeImagesUnchanged) {
  QImage flat(57, 31, QImage::Format_RGB888);
  flat.fill(QColor(10, 128, 250));
  // A flat colour must stay exactly that colour at every size, including 1×1 and a 3-row strip.
  for (const QSize size : {QSize(57, 31), QSize(20, 11), QSize(1, 1), QSize(200, 3)}) {
    const QImage out = lanczos3_resize(flat, size.width(), size.height());
    for (int y = 0; y < out.height(); ++y) {
      for (int x = 0; x < out.width(); ++x) {
        ASSERT_EQ(out.pixel(x, y), qRgb(10, 128, 250)) << size.width() << "x" << size.height();
      }
    }
  }
  const QImage photo = gradient_photo();
  // Resizing to the same size must return the image equal to the source.
  EXPECT_EQ(lanczos3_resize(photo, photo.width(), photo.height()), photo);
}

TEST(Lanczos, RefusesEmptySizes) {
  const QImage photo = gradient_photo();
  // A zero or negative target size and a null source must throw invalid_argument.
  EXPECT_THROW(lanczos3_resize(photo, 0, 10), std::invalid_argument);
  EXPECT_THROW(lanczos3_resize(photo, 10, -1), std::invalid_argument);
  EXPECT_THROW(lanczos3_resize(QImage(), 10, 10), std::invalid_argument);
}

}  // namespace
}  // namespace kirna::render
