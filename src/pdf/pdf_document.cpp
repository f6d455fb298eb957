/*
 * Wraps a Qt PDF document so that every call into PDFium (loading, reading a page size, rendering
 * and closing) runs under one process-wide mutex. Checks on the page index and render size run
 * before the lock is taken. The constructor turns a load error, or a document that never becomes
 * ready, into a PdfError. page_count reads the count cached at open, so it takes no lock.
 * render_grey validates its input, renders under the lock and converts the result with
 * grey_on_white after the lock is released.
 */
#include "pdf/pdf_document.h"

#include <mutex>

#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QString>

#include "pdf/grey_on_white.h"

namespace kirna::pdf {

namespace {

// A function-local static is created on first use, so the mutex exists before any document opens,
// whatever the order of static initialisation.
std::mutex& pdfium_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Maps Qt PDF's load errors to Indonesian messages that name the path; any other error code gets
// the general message.
std::string open_failure(QPdfDocument::Error error, const std::string& path) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound:
      return "berkas PDF tidak ditemukan atau tidak dapat dibaca: " + path;
    case QPdfDocument::Error::InvalidFileFormat:
      return "berkas bukan PDF atau PDF-nya rusak: " + path;
    case QPdfDocument::Error::IncorrectPassword:
      return "PDF dilindungi kata sandi: " + path;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return "PDF memakai enkripsi yang tidak didukung: " + path;
    default:
      return "PDF tidak dapat dibuka: " + path;
  }
}

}  // namespace

PdfDocument::PdfDocument(const std::string& path) {
  std::lock_guard lock(pdfium_mutex());
  // The document has no Qt parent, so only the unique_ptr decides its lifetime. It is created
  // under the lock because creating it touches PDFium.
  document_ = std::make_unique<QPdfDocument>(nullptr);
  const QPdfDocument::Error error = document_->load(QString::fromStdString(path));
  // Qt PDF reports no error but does not become ready when the document
  // parses and its first page cannot be had: a PDF without pages.
  const bool no_pages = error == QPdfDocument::Error::None &&
                        (document_->status() != QPdfDocument::Status::Ready || document_->pageCount() <= 0);
  if (error != QPdfDocument::Error::None || no_pages) {
    // Released here, still under the lock, because a destructor does not run for an object whose
    // constructor throws.
    document_.reset();
    throw PdfError(no_pages ? "PDF tidak berisi halaman yang dapat dibaca: " + path : open_failure(error, path));
  }
  // Cached once, so page_count and check_page need no lock; the value is above zero here.
  pages_ = document_->pageCount();
}

PdfDocument::~PdfDocument() {
  std::lock_guard lock(pdfium_mutex());
  document_.reset();
}

int PdfDocument::page_count() const { return pages_; }

void PdfDocument::check_page(int page) const {
  if (page < 0 || page >= pages_) {
    // The message counts pages from 1: index 2 of a two-page PDF reads "halaman 3 tidak ada; PDF
    // berisi 2 halaman".
    throw PdfError("halaman " + std::to_string(page + 1) + " tidak ada; PDF berisi " + std::to_string(pages_) +
                   " halaman");
  }
}

PageSize PdfDocument::page_size(int page) const {
  check_page(page);
  QSizeF size;
  {
    std::lock_guard lock(pdfium_mutex());
    size = document_->pagePointSize(page);
  }
  // The negated test also rejects NaN sides, because any comparison with NaN is false.
  if (!(size.width() > 0 && size.height() > 0)) {
    throw PdfError("ukuran halaman " + std::to_string(page + 1) + " tidak dapat dibaca");
  }
  return {size.width(), size.height()};
}

QImage PdfDocument::render_grey(int page, QSize pixels) const {
  check_page(page);
  const std::string which = "halaman " + std::to_string(page + 1);
  const std::string size_text = std::to_string(pixels.width()) + " x " + std::to_string(pixels.height()) + " piksel";
  if (pixels.width() <= 0 || pixels.height() <= 0) {
    throw PdfError(which + " tidak dapat dirender pada ukuran " + size_text);
  }
  // The product is widened to long long before multiplying: 18000 x 18000 = 324,000,000 passes the
  // per-side check but is refused against the 40,000,000 total.
  if (pixels.width() > kMaxRenderSide || pixels.height() > kMaxRenderSide ||
      static_cast<long long>(pixels.width()) * pixels.height() > kMaxRenderPixels) {
    throw PdfError(which + " terlalu besar untuk dirender: " + size_text + " (batas " +
                   std::to_string(kMaxRenderSide) + " piksel per sisi dan " +
                   std::to_string(kMaxRenderPixels / 1'000'000) + " juta piksel)");
  }
  QPdfDocumentRenderOptions options;
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Grayscale |
                         QPdfDocumentRenderOptions::RenderFlag::Annotations);
  QImage argb;
  {
    std::lock_guard lock(pdfium_mutex());
    argb = document_->render(page, pixels, options);
  }
  // A render that comes back at a size other than the one requested is treated as failed, the same
  // as a null image.
  if (argb.isNull() || argb.size() != pixels) {
    throw PdfError(which + " gagal dirender pada " + size_text + " (memori tidak cukup?)");
  }
  // The conversion to Grayscale8 runs after the lock is released, so other threads can reach
  // PDFium meanwhile.
  return grey_on_white(argb);
}

}  // namespace kirna::pdf
