// Image helpers for thermal printing: a 1-bit dot image and the reduction of
// a colour or grey picture to it. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace kirna::render {

// A black-and-white raster: one byte per pixel, 1 where the printer puts a dot.
struct MonoImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> dots;  // row-major, width * height

  bool dot(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x] != 0; }
};

// Luma of an 8-bit RGB pixel, ITU-R BT.601 weights in 16-bit fixed point:
// (19595 R + 38470 G + 7471 B + 32768) >> 16.
inline std::uint8_t luma601(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((19595u * r + 38470u * g + 7471u * b + 32768u) >> 16);
}

// Greyscale (luma601 for colour pixels; a Grayscale8 image as it is), then
// Floyd–Steinberg error diffusion in reading order: each pixel's value plus
// the error it received, clamped to 0..255, is white when >= 128 and a dot
// otherwise; the difference to 255 or 0 goes 7/16 right, 3/16 down-left,
// 5/16 down and 1/16 down-right. Alpha is ignored (callers decide about it).
MonoImage dither_floyd_steinberg(const QImage& image);

}  // namespace kirna::render
