// Separable Lanczos-3 resampling of 8-bit images (grey or RGB), for logos
// and rasterised pages. Works on the stored (gamma-encoded) values, as
// ImageMagick's `-filter Lanczos -resize` does for sRGB and grey images.
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

class QImage;

namespace kirna::render {

// An 8-bit raster with interleaved channels; stride is in bytes.
struct PixelsView {
  const std::uint8_t* data;
  int width;
  int height;
  std::ptrdiff_t stride;
};
struct PixelsSpan {
  std::uint8_t* data;
  int width;
  int height;
  std::ptrdiff_t stride;
};

// The Lanczos-3 kernel: sinc(x) * sinc(x / 3) for |x| < 3, else 0.
double lanczos3(double x);

// Resamples `src` into `dst` (sizes taken from both), `channels` interleaved
// 8-bit channels per pixel (1 to 4). When shrinking, the kernel is widened
// by the shrink factor so every source pixel contributes. The intermediate
// pass keeps floating-point values clamped to 0..255; results are rounded.
// Throws std::invalid_argument for empty sizes or an unsupported channel count.
void lanczos3_resize(PixelsView src, PixelsSpan dst, int channels);

// QImage form: a Grayscale8 image stays grey, anything else is resampled as
// RGB888 (alpha is not kept). Throws std::invalid_argument for empty sizes.
QImage lanczos3_resize(const QImage& image, int width, int height);

}  // namespace kirna::render
