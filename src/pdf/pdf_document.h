// An open PDF file on Qt PDF (PDFium): page count, page sizes in points and
// greyscale page renders.
//
// Threads: PDFium is not safe for concurrent use, so every call into it from
// this class — opening, page count and size, rendering, closing — holds one
// process-wide mutex for the length of that call only. Documents on several
// request threads therefore take turns page by page, and one PdfDocument may
// also be shared between threads. Work on the rendered pixels (compositing
// onto white, resampling, trimming) runs outside the lock.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <QImage>
#include <QSize>

class QPdfDocument;

namespace kirna::pdf {

// A PDF that cannot be opened or rendered; the message says why in words
// fit for a reply or a log line.
class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A page's size in points of 1/72 inch.
struct PageSize {
  double width;
  double height;
};

// The largest render PDFium is asked for: 60 inches at 300 dpi on either side
// and about an A2 page at 300 dpi in all (160 MB of ARGB pixels). Larger
// requests fail before anything is allocated.
inline constexpr int kMaxRenderSide = 18000;
inline constexpr long long kMaxRenderPixels = 40'000'000;

class PdfDocument {
 public:
  // Opens the file at `path` (UTF-8). Throws PdfError for a missing or
  // unreadable file, a file that is not a PDF or is damaged beyond repair, a
  // protected PDF and a PDF without pages.
  explicit PdfDocument(const std::string& path);
  ~PdfDocument();  // closes the document under the lock
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  int page_count() const;

  // Throws PdfError for an index outside 0..page_count()-1.
  PageSize page_size(int page) const;

  // Renders the page stretched to exactly `pixels`, anti-aliased, with its
  // annotations, in greyscale on white: an 8-bit Grayscale8 image. Throws
  // PdfError for a bad index, an empty size, a size beyond the limits above
  // and a failed render.
  QImage render_grey(int page, QSize pixels) const;

 private:
  void check_page(int page) const;

  int pages_ = 0;
  std::unique_ptr<QPdfDocument> document_;
};

}  // namespace kirna::pdf
