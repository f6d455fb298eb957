#include "render/lanczos.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <QImage>

namespace kirna::render {

namespace {

constexpr double kLobes = 3.0;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// For each output coordinate along one axis: the first source index and the
// normalised weights of the source pixels that contribute to it.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // `stride` per output coordinate
  int stride = 0;
};

Taps make_taps(int in_size, int out_size) {
  const double factor = static_cast<double>(out_size) / in_size;
  // Shrinking widens the kernel (a low-pass filter at the new pixel pitch).
  const double blur = std::max(1.0 / factor, 1.0);
  const double support = kLobes * blur;
  Taps taps;
  taps.stride = static_cast<int>(std::ceil(2.0 * support)) + 2;
  taps.first.resize(out_size);
  taps.count.resize(out_size);
  taps.weights.assign(static_cast<std::size_t>(out_size) * taps.stride, 0.0f);
  std::vector<double> w(taps.stride);
  for (int o = 0; o < out_size; ++o) {
    // Pixel centres sit at half-integer coordinates on both grids.
    const double centre = (o + 0.5) / factor;
    const int start = static_cast<int>(std::max(centre - support + 0.5, 0.0));
    const int stop = static_cast<int>(std::min(centre + support + 0.5, static_cast<double>(in_size)));
    const int n = std::min(std::max(stop - start, 1), taps.stride);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      w[k] = lanczos3((start + k - centre + 0.5) / blur);
      sum += w[k];
    }
    if (sum == 0.0) {  // cannot happen for Lanczos-3 with >= 1 tap, kept for safety
      w[0] = sum = 1.0;
    }
    taps.first[o] = std::min(start, in_size - 1);
    taps.count[o] = n;
    for (int k = 0; k < n; ++k) taps.weights[static_cast<std::size_t>(o) * taps.stride + k] = static_cast<float>(w[k] / sum);
  }
  return taps;
}

inline float store(float v, float*) { return std::clamp(v, 0.0f, 255.0f); }
inline std::uint8_t store(float v, std::uint8_t*) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Resamples each row; strides are in elements.
template <class In, class Out>
void horizontal(const In* src, std::ptrdiff_t src_stride, int rows, int channels, const Taps& taps,
                Out* dst, std::ptrdiff_t dst_stride) {
  const int out_w = static_cast<int>(taps.first.size());
  for (int y = 0; y < rows; ++y) {
    const In* row = src + y * src_stride;
    Out* out = dst + y * dst_stride;
    for (int x = 0; x < out_w; ++x) {
      const float* w = &taps.weights[static_cast<std::size_t>(x) * taps.stride];
      const In* p = row + static_cast<std::ptrdiff_t>(taps.first[x]) * channels;
      const int count = taps.count[x];
      // All channels in one sweep over the taps.
      float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int k = 0; k < count; ++k, p += channels) {
        const float wk = w[k];
        for (int c = 0; c < channels; ++c) sum[c] += wk * static_cast<float>(p[c]);
      }
      for (int c = 0; c < channels; ++c) out[x * channels + c] = store(sum[c], out);
    }
  }
}

// Resamples each column by combining whole rows (cache-friendly);
// `row_elems` is width * channels.
template <class In, class Out>
void vertical(const In* src, std::ptrdiff_t src_stride, int row_elems, const Taps& taps, Out* dst,
              std::ptrdiff_t dst_stride) {
  const int out_h = static_cast<int>(taps.first.size());
  std::vector<float> acc(row_elems);
  for (int y = 0; y < out_h; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = &taps.weights[static_cast<std::size_t>(y) * taps.stride];
    float* __restrict sums = acc.data();  // 8-bit rows could otherwise alias it
    for (int k = 0; k < taps.count[y]; ++k) {
      const In* __restrict row = src + (taps.first[y] + k) * src_stride;
      const float wk = w[k];
      for (int i = 0; i < row_elems; ++i) sums[i] += wk * static_cast<float>(row[i]);
    }
    Out* out = dst + y * dst_stride;
    for (int i = 0; i < row_elems; ++i) out[i] = store(acc[i], out);
  }
}

}  // namespace

double lanczos3(double x) {
  x = std::fabs(x);
  if (x >= kLobes) return 0.0;
  return sinc(x) * sinc(x / kLobes);
}

void lanczos3_resize(PixelsView src, PixelsSpan dst, int channels) {
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) {
    throw std::invalid_argument("ukuran gambar tidak valid untuk diubah");
  }
  if (channels < 1 || channels > 4) throw std::invalid_argument("jumlah kanal gambar tidak didukung");

  const Taps across = make_taps(src.width, dst.width);
  const Taps down = make_taps(src.height, dst.height);
  // An axis that keeps its size has weights of 1 and 0 (to float precision),
  // so its pass changes nothing: a page squashed only down (a 240 x 144 dpi
  // printer) needs one pass, not two.
  if (src.width == dst.width) {
    vertical(src.data, src.stride, src.width * channels, down, dst.data, dst.stride);
    return;
  }
  if (src.height == dst.height) {
    horizontal(src.data, src.stride, src.height, channels, across, dst.data, dst.stride);
    return;
  }
  // The intermediate is clamped, so the pass order shows where edges ring.
  // Like ImageMagick, resample first along the axis that shrinks less (or
  // grows more); the vertical axis first when both scale alike.
  const bool rows_first =
      static_cast<long long>(dst.width) * src.height > static_cast<long long>(src.width) * dst.height;
  if (rows_first) {
    const std::ptrdiff_t tmp_stride = static_cast<std::ptrdiff_t>(dst.width) * channels;
    std::vector<float> tmp(static_cast<std::size_t>(tmp_stride) * src.height);
    horizontal(src.data, src.stride, src.height, channels, across, tmp.data(), tmp_stride);
    vertical(tmp.data(), tmp_stride, static_cast<int>(tmp_stride), down, dst.data, dst.stride);
  } else {
    const std::ptrdiff_t tmp_stride = static_cast<std::ptrdiff_t>(src.width) * channels;
    std::vector<float> tmp(static_cast<std::size_t>(tmp_stride) * dst.height);
    vertical(src.data, src.stride, static_cast<int>(tmp_stride), down, tmp.data(), tmp_stride);
    horizontal(tmp.data(), tmp_stride, dst.height, channels, across, dst.data, dst.stride);
  }
}

QImage lanczos3_resize(const QImage& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.isNull()) {
    throw std::invalid_argument("ukuran gambar tidak valid untuk diubah");
  }
  const bool grey = image.format() == QImage::Format_Grayscale8;
  const QImage src = grey || image.format() == QImage::Format_RGB888
                         ? image
                         : image.convertToFormat(QImage::Format_RGB888);
  QImage out(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (out.isNull()) throw std::invalid_argument("gambar terlalu besar");
  lanczos3_resize(PixelsView{src.constBits(), src.width(), src.height(), src.bytesPerLine()},
                  PixelsSpan{out.bits(), width, height, out.bytesPerLine()}, grey ? 1 : 3);
  return out;
}

}  // namespace kirna::render
