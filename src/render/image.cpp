#include "render/image.h"

#include <algorithm>

#include <QImage>

namespace kirna::render {

namespace {

// The picture as 8-bit grey levels, row-major.
std::vector<int> grey_levels(const QImage& image) {
  const int w = image.width();
  const int h = image.height();
  std::vector<int> grey(static_cast<std::size_t>(w) * h);
  if (image.format() == QImage::Format_Grayscale8) {
    for (int y = 0; y < h; ++y) {
      const uchar* row = image.constScanLine(y);
      std::copy(row, row + w, grey.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    return grey;
  }
  // ARGB32 (not premultiplied) keeps the colour of transparent pixels as stored.
  const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb p = row[x];
      grey[static_cast<std::size_t>(y) * w + x] = luma601(
          static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
          static_cast<std::uint8_t>(qBlue(p)));
    }
  }
  return grey;
}

}  // namespace

MonoImage dither_floyd_steinberg(const QImage& image) {
  MonoImage out;
  out.width = image.width();
  out.height = image.height();
  const int w = out.width;
  out.dots.assign(static_cast<std::size_t>(w) * out.height, 0);
  if (image.isNull()) return out;

  std::vector<int> grey = grey_levels(image);
  // Errors in sixteenths, for the current and the next row; one spare cell
  // each side so the neighbours never need a bounds check.
  std::vector<int> err_here(static_cast<std::size_t>(w) + 2, 0);
  std::vector<int> err_next(static_cast<std::size_t>(w) + 2, 0);
  for (int y = 0; y < out.height; ++y) {
    std::fill(err_next.begin(), err_next.end(), 0);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const int acc = err_here[x + 1];
      // Round the sixteenths to the nearest level, halves away from zero.
      const int carried = acc >= 0 ? (acc + 8) / 16 : -((-acc + 8) / 16);
      const int value = std::clamp(grey[i] + carried, 0, 255);
      const bool white = value >= 128;
      out.dots[i] = white ? 0 : 1;
      const int e = value - (white ? 255 : 0);
      err_here[x + 2] += 7 * e;
      err_next[x] += 3 * e;
      err_next[x + 1] += 5 * e;
      err_next[x + 2] += 1 * e;
    }
    std::swap(err_here, err_next);
  }
  return out;
}

}  // namespace kirna::render
