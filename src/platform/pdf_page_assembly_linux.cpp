/*
 * Builds one PDF in a memory buffer through a QPainter on a QPdfWriter. The first start_page
 * creates the writer and sets the sheet size; later calls add pages. draw_grey maps device dots to
 * points by adding the printable-area offset and scaling by 72 / dpi. finish ends the painter,
 * copies the bytes out and drops the writer.
 */
#include "platform/pdf_page_assembly.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>

namespace kirna::platform {

// Painter coordinates are PDF points.
constexpr int kPointsPerInch = 72;

// Members are built in declaration order, so each one exists before the next one uses it. They are
// destroyed in reverse, so the painter goes first, then the writer, then the buffer.
struct PdfPageAssembly::Writer {
  QByteArray bytes;
  QBuffer buffer{&bytes};
  QPdfWriter pdf{&buffer};
  QPainter painter;
};

PdfPageAssembly::PdfPageAssembly(const MediumLayout& layout) : layout_(layout) {}

PdfPageAssembly::~PdfPageAssembly() {
  if (writer_ && writer_->painter.isActive()) writer_->painter.end();
}

// The writer is created lazily, so a document that never starts a page yields no PDF at all.
void PdfPageAssembly::start_page() {
  if (!writer_) {
    writer_ = std::make_unique<Writer>();
    writer_->buffer.open(QIODevice::WriteOnly);
    writer_->pdf.setResolution(kPointsPerInch);
    writer_->pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    // At 72 points per inch, a sheet of 8.5 × 11 inches becomes 612 × 792 points.
    const QSizeF sheet(layout_.width_inches * kPointsPerInch, layout_.height_inches * kPointsPerInch);
    // The whole sheet is the page: the printer's margins are already in the
    // device offsets.
    writer_->pdf.setPageLayout(QPageLayout(QPageSize(sheet, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer_->painter.begin(&writer_->pdf);
    // Qt would store images as JPEG otherwise: grey text and bar codes must
    // reach the printer as they were rendered.
    writer_->painter.setRenderHint(QPainter::LosslessImageRendering);
  } else {
    writer_->pdf.newPage();
  }
  ++pages_;
}

void PdfPageAssembly::draw_grey(const GreyImage& image, int x, int y, int width, int height) {
  if (!writer_ || image.pixels == nullptr || image.width <= 0 || image.height <= 0) return;
  // The QImage wraps the caller's pixels with the given stride, so those pixels must stay valid
  // while drawImage runs.
  const QImage grey(image.pixels, image.width, image.height, image.stride, QImage::Format_Grayscale8);
  const PrintMeasurements& d = layout_.device;
  // For example, with dpi_x 300, offset_x 50 and x 100: sx is 0.24, so the left edge is 150 × 0.24
  // = 36 points from the sheet's edge.
  const double sx = static_cast<double>(kPointsPerInch) / d.dpi_x;
  const double sy = static_cast<double>(kPointsPerInch) / d.dpi_y;
  const QRectF target((d.offset_x + x) * sx, (d.offset_y + y) * sy, width * sx, height * sy);
  writer_->painter.drawImage(target, grey);
}

int PdfPageAssembly::pages() const { return pages_; }

std::string PdfPageAssembly::finish() {
  if (!writer_) return {};
  // Ending the painter completes the PDF in the buffer, so the bytes can only be copied after this
  // call.
  writer_->painter.end();
  std::string pdf(writer_->bytes.constData(), static_cast<size_t>(writer_->bytes.size()));
  // Dropping the writer makes later draw_grey calls do nothing.
  writer_.reset();
  return pdf;
}

}  // namespace kirna::platform
