// A PrintDocument that collects its pages as one PDF (PdfPageAssembly) and
// hands the whole PDF to its printer at end_doc; nothing reaches the printer
// earlier, and abort_doc or destruction without end_doc drops the pages.
// The CUPS queues and the folder spooler's printers are such documents.
//
// Misuse (a page outside a document, drawing outside a page) fails like GDI
// with an invalid handle, as the call's function. Linux side.
#pragma once

#include <memory>
#include <string>

#include "platform/pdf_page_assembly.h"
#include "platform/print_device.h"
#include "platform/print_medium.h"

namespace kirna::platform {

class PdfPrintDocument : public PrintDocument {
 public:
  explicit PdfPrintDocument(const MediumLayout& layout);
  ~PdfPrintDocument() override;

  PrintMeasurements measurements() const override { return layout_.device; }
  void start_doc(const std::string& name) override;
  void start_page() override;
  void draw_grey(const GreyImage& image, int x, int y, int width, int height) override;
  void end_page() override;
  void end_doc() override;
  void abort_doc() override;

 protected:
  // Delivers a finished document of `pages` pages (at least one); throws
  // PrintDeviceError as "EndDoc".
  virtual void submit(const std::string& doc_name, const std::string& pdf, int pages) = 0;

 private:
  MediumLayout layout_;
  std::unique_ptr<PdfPageAssembly> pages_;  // set between start_doc and end_doc
  std::string doc_name_;
  bool in_page_ = false;
};

}  // namespace kirna::platform
