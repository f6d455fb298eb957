#include "pdf/page_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "render/lanczos.h"

namespace kirna::pdf {

namespace {

// Rounds a render side, refusing values no image could have before they
// overflow an int; the document applies the real pixel limits.
int render_side(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!(pixels < 1e9)) throw PdfError("skala render terlalu besar: " + std::to_string(scale) + " piksel per poin");
  return std::max(1, static_cast<int>(pixels));
}

}  // namespace

QSize render_size(PageSize page, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) {
    throw PdfError("skala render tidak sah: " + std::to_string(scale) + " piksel per poin");
  }
  return {render_side(page.width, scale), render_side(page.height, scale)};
}

QImage rasterise_page(const PdfDocument& document, int page, int gx, int gy, double scale) {
  if (gx <= 0 || gy <= 0 || gx > kMaxRenderSide || gy > kMaxRenderSide ||
      static_cast<long long>(gx) * gy > kMaxRenderPixels) {
    throw PdfError("ukuran bitmap halaman " + std::to_string(page + 1) + " tidak sah: " + std::to_string(gx) +
                   " x " + std::to_string(gy) + " piksel");
  }
  const QImage rendered = document.render_grey(page, render_size(document.page_size(page), scale));
  // At the same size the Lanczos weights are 1 and 0: nothing to resample.
  if (rendered.width() == gx && rendered.height() == gy) return rendered;
  return render::lanczos3_resize(rendered, gx, gy);
}

std::optional<int> content_bottom(const QImage& grey) {
  if (grey.format() != QImage::Format_Grayscale8) {
    throw std::invalid_argument("content_bottom needs a Grayscale8 image");
  }
  const auto width = static_cast<std::size_t>(grey.width());
  for (int y = grey.height() - 1; y >= 0; --y) {
    const uchar* row = grey.constScanLine(y);
    // A white row is 255 throughout: it equals itself shifted by one byte.
    if (width > 0 && (row[0] != 255 || std::memcmp(row, row + 1, width - 1) != 0)) return y + 1;
  }
  return std::nullopt;
}

QImage crop_to_content(const QImage& grey, int bottom) {
  if (bottom < 1 || bottom > grey.height()) {
    throw std::invalid_argument("crop_to_content: bottom " + std::to_string(bottom) + " outside 1.." +
                                std::to_string(grey.height()));
  }
  return grey.copy(0, 0, grey.width(), bottom);
}

}  // namespace kirna::pdf
