/*
 * Checks the order of document calls and keeps the pages in a PdfPageAssembly that exists only
 * between start_doc and end_doc. end_doc hands the finished PDF to submit. Calls made in the wrong
 * state throw PrintDeviceError named after the matching GDI function.
 */
#include "platform/pdf_print_document.h"

namespace kirna::platform {
namespace {

// These are the Windows codes that go with the message texts thrown alongside them.
constexpr long kInvalidHandle = 6;
constexpr long kInvalidParameter = 87;

[[noreturn]] void invalid_handle(const char* function) {
  throw PrintDeviceError(kInvalidHandle, function, "The handle is invalid.");
}

}  // namespace

PdfPrintDocument::PdfPrintDocument(const MediumLayout& layout) : layout_(layout) {}

PdfPrintDocument::~PdfPrintDocument() = default;

void PdfPrintDocument::start_doc(const std::string& name) {
  // A second start_doc before the first ends fails, and the current document is kept.
  if (pages_) invalid_handle("StartDoc");
  pages_ = std::make_unique<PdfPageAssembly>(layout_);
  doc_name_ = name;
  in_page_ = false;
}

void PdfPrintDocument::start_page() {
  if (!pages_ || in_page_) invalid_handle("StartPage");
  pages_->start_page();
  in_page_ = true;
}

void PdfPrintDocument::draw_grey(const GreyImage& image, int x, int y, int width, int height) {
  if (!pages_ || !in_page_) invalid_handle("StretchDIBits");
  // A stride shorter than the width would make rows overlap, so such an image is refused as an
  // incorrect parameter.
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || image.stride < image.width) {
    throw PrintDeviceError(kInvalidParameter, "StretchDIBits", "The parameter is incorrect.");
  }
  pages_->draw_grey(image, x, y, width, height);
}

void PdfPrintDocument::end_page() {
  if (!pages_ || !in_page_) invalid_handle("EndPage");
  // The page is simply closed; it stays in the assembly until end_doc.
  in_page_ = false;
}

void PdfPrintDocument::end_doc() {
  if (!pages_) invalid_handle("EndDoc");
  // The document is over whatever submit does: a failed delivery is not
  // retried by a second end_doc.
  std::unique_ptr<PdfPageAssembly> pages = std::move(pages_);
  in_page_ = false;
  // The count is read before finish, which returns the PDF and releases the writer.
  const int count = pages->pages();
  // A document without pages prints nothing.
  if (count == 0) return;
  submit(doc_name_, pages->finish(), count);
}

void PdfPrintDocument::abort_doc() {
  if (!pages_) invalid_handle("AbortDoc");
  // The collected pages are discarded and nothing is submitted; a new start_doc may follow.
  pages_.reset();
  in_page_ = false;
}

}  // namespace kirna::platform
