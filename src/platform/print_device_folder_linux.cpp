// The folder spooler's printers as print devices: A4 at 300 × 300 dpi
// without margins, each document written whole as
// <sequence>-<document name>.pdf beside the printer's RAW documents, from the
// same counter.
#include "platform/pdf_print_document.h"
#include "platform/print_device_linux.h"
#include "platform/spooler_folder.h"

namespace kirna::platform {
namespace {

class FolderPdfDocument : public PdfPrintDocument {
 public:
  FolderPdfDocument(const MediumLayout& layout, FolderSpooler& spooler, std::string printer)
      : PdfPrintDocument(layout), spooler_(spooler), printer_(std::move(printer)) {}

 protected:
  void submit(const std::string& doc_name, const std::string& pdf, int) override {
    try {
      spooler_.publish_file(printer_, pdf, doc_name, ".pdf", "EndDoc");
    } catch (const SpoolerError& e) {
      throw PrintDeviceError(e.code(), e.function(), e.message());
    }
  }

 private:
  FolderSpooler& spooler_;
  std::string printer_;
};

}  // namespace

std::unique_ptr<PrintDocument> open_folder_print_document(FolderSpooler& spooler, const std::string& printer,
                                                          const PrintJobOptions& options) {
  try {
    spooler.printer_folder(printer);
  } catch (const SpoolerError& e) {
    throw PrintDeviceError(e.code(), e.function(), e.message());
  }
  return std::make_unique<FolderPdfDocument>(job_medium(MediumSize{}, options), spooler, printer);
}

}  // namespace kirna::platform
