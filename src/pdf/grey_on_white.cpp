#include "pdf/grey_on_white.h"

#include <cstdint>

#include <QImage>

#include "pdf/pdf_document.h"

namespace kirna::pdf {

// A plain loop: about five times faster than drawing onto a white image with
// QPainter and converting that.
QImage grey_on_white(const QImage& argb) {
  const QImage src = argb.format() == QImage::Format_ARGB32 ? argb : argb.convertToFormat(QImage::Format_ARGB32);
  QImage out(src.size(), QImage::Format_Grayscale8);
  if (out.isNull() && !src.isNull()) throw PdfError("gambar halaman tidak dapat dibuat (memori tidak cukup?)");
  for (int y = 0; y < src.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    std::uint8_t* row = out.scanLine(y);
    for (int x = 0; x < src.width(); ++x) {
      const QRgb p = in[x];
      if (p == 0) {  // untouched paper, most of a page
        row[x] = 255;
        continue;
      }
      const unsigned a = qAlpha(p);
      const unsigned grey = (qRed(p) * 11u + qGreen(p) * 16u + qBlue(p) * 5u) / 32u;
      row[x] = static_cast<std::uint8_t>((grey * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
  return out;
}

}  // namespace kirna::pdf
