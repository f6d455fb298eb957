// One PDF page as the grey bitmap a printer receives: rendered once at the
// finer axis' scale, resampled with Lanczos-3 to the bitmap size of each
// axis, and trimmed below its last non-white row.
//
// The bitmap size (gx, gy) and the render scale come from the page geometry;
// this file only carries them out. Thread-safe: the PDFium part serialises
// itself (see pdf_document.h), the rest is pure.
#pragma once

#include <optional>

#include <QImage>
#include <QSize>

#include "pdf/pdf_document.h"

namespace kirna::pdf {

// The pixel size PDFium renders a page of `page` points at `scale` pixels
// per point: each side rounded, at least 1. Throws PdfError for a scale that
// is not a positive finite number.
QSize render_size(PageSize page, double scale);

// Page `page` of `document` rendered at `scale` in greyscale on white and
// resampled to exactly gx x gy pixels (Grayscale8). Throws PdfError for a bad
// page, scale or size, or a render beyond the limits of pdf_document.h.
QImage rasterise_page(const PdfDocument& document, int page, int gx, int gy, double scale);

// The content bottom B: one past the last row that holds a pixel other than
// pure white (255), i.e. the lower edge of the bounding box of the non-white
// pixels. None for an image that is white all over. Needs Grayscale8.
std::optional<int> content_bottom(const QImage& grey);

// Rows 0..bottom-1 at full width, for 1 <= bottom <= height. Rows keep
// 32-bit alignment, as device-independent bitmaps need.
QImage crop_to_content(const QImage& grey, int bottom);

}  // namespace kirna::pdf
