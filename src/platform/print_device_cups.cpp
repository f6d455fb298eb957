// CUPS queues as print devices. The measurements come from the queue's IPP
// attributes (printer-resolution-default, media-col-default), which CUPS
// derives from the queue's PPD; a queue without them (a raw queue) counts as
// A4 at 300 × 300 dpi without margins. The pages are collected as one PDF and
// submitted as one application/pdf job at end_doc, with the orientation and
// the paper as job attributes.
#include <cups/cups.h>

#include <cmath>
#include <iterator>

#include "platform/cups_link.h"
#include "platform/pdf_print_document.h"
#include "platform/print_device_linux.h"

namespace kirna::platform {
namespace {

constexpr long kInvalidPrinterName = 1801;

PrintDeviceError device_error(const SpoolerError& e) { return PrintDeviceError(e.code(), e.function(), e.message()); }

struct QueueFacts {
  std::string name;
  MediumSize medium;
  std::optional<QueueRefusal> refusal;
};

int integer_member(ipp_t* collection, const char* name, int fallback) {
  ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attr != nullptr ? ippGetInteger(attr, 0) : fallback;
}

// The resolution and default medium the queue states, over the defaults for
// what it leaves out.
MediumSize stated_medium(ipp_t* attrs) {
  MediumSize medium;
  if (ipp_attribute_t* res = ippFindAttribute(attrs, "printer-resolution-default", IPP_TAG_RESOLUTION)) {
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int xres = ippGetResolution(res, 0, &yres, &units);
    if (units == IPP_RES_PER_CM) {
      xres = static_cast<int>(std::lround(xres * 2.54));
      yres = static_cast<int>(std::lround(yres * 2.54));
    }
    if (xres > 0 && yres > 0) {
      medium.dpi_x = xres;
      medium.dpi_y = yres;
    }
  }
  ipp_attribute_t* media = ippFindAttribute(attrs, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* col = media != nullptr ? ippGetCollection(media, 0) : nullptr;
  if (col == nullptr) return medium;
  ipp_attribute_t* size_attr = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* size = size_attr != nullptr ? ippGetCollection(size_attr, 0) : nullptr;
  const int width = size != nullptr ? integer_member(size, "x-dimension", 0) : 0;
  const int height = size != nullptr ? integer_member(size, "y-dimension", 0) : 0;
  if (width <= 0 || height <= 0) return medium;
  MediumSize stated = medium;
  stated.width = width;
  stated.height = height;
  stated.left = integer_member(col, "media-left-margin", 0);
  stated.right = integer_member(col, "media-right-margin", 0);
  stated.top = integer_member(col, "media-top-margin", 0);
  stated.bottom = integer_member(col, "media-bottom-margin", 0);
  // Margins that leave no printable area are not believed.
  if (stated.left < 0 || stated.right < 0 || stated.top < 0 || stated.bottom < 0 ||
      stated.left + stated.right >= width || stated.top + stated.bottom >= height) {
    stated.left = stated.right = stated.top = stated.bottom = 0;
  }
  return stated;
}

// One Get-Printer-Attributes for what the device needs; throws 1801 when
// the scheduler does not know the queue.
QueueFacts read_queue_facts(const SchedulerLink& link, const std::string& printer) {
  const char* function = "OpenPrinter";
  // An empty name would give the default queue and a slash an lpoptions
  // instance; neither is a queue name.
  const std::string uri = printer.empty() || printer.find('/') != std::string::npos ? "" : queue_uri(printer);
  if (uri.empty()) throw PrintDeviceError(kInvalidPrinterName, function, "The printer name is invalid.");
  static const char* const kWanted[] = {"printer-name",          "printer-state",
                                        "printer-is-accepting-jobs", "printer-state-reasons",
                                        "printer-resolution-default", "media-col-default"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  IppMessage response(cupsDoRequest(link.get(), request, "/"));  // frees the request
  const ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    throw PrintDeviceError(kInvalidPrinterName, function, "The printer name is invalid.");
  }
  if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) throw device_error(link.failure(function));

  ipp_t* attrs = response.get();
  QueueFacts facts;
  ipp_attribute_t* attr = ippFindAttribute(attrs, "printer-name", IPP_TAG_NAME);
  facts.name = attr != nullptr ? ippGetString(attr, 0, nullptr) : printer;
  int state = IPP_PSTATE_IDLE;
  bool accepting = true;
  std::string reasons;
  if ((attr = ippFindAttribute(attrs, "printer-state", IPP_TAG_ENUM)) != nullptr) state = ippGetInteger(attr, 0);
  if ((attr = ippFindAttribute(attrs, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) != nullptr) {
    accepting = ippGetBoolean(attr, 0) != 0;
  }
  if ((attr = ippFindAttribute(attrs, "printer-state-reasons", IPP_TAG_KEYWORD)) != nullptr) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      if (i > 0) reasons += ',';
      reasons += ippGetString(attr, i, nullptr);
    }
  }
  facts.refusal = queue_refusal(state, accepting, reasons);
  facts.medium = stated_medium(attrs);
  return facts;
}

class CupsPdfDocument : public PdfPrintDocument {
 public:
  CupsPdfDocument(const MediumLayout& layout, std::string queue, const PrintJobOptions& options,
                  std::chrono::milliseconds limit)
      : PdfPrintDocument(layout), queue_(std::move(queue)), options_(options), limit_(limit) {}

 protected:
  void submit(const std::string& doc_name, const std::string& pdf, int) override {
    try {
      send_job(doc_name, pdf);
    } catch (const SpoolerError& e) {
      throw device_error(e);
    }
  }

 private:
  // Create-Job with the job's orientation and paper, then the PDF as its one
  // document.
  void send_job(const std::string& doc_name, const std::string& pdf) {
    const char* function = "EndDoc";
    Link link = connect_scheduler(function, limit_);
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue_).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (!doc_name.empty()) {
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, doc_name.c_str());
    }
    if (options_.orientation == 1 || options_.orientation == 2) {
      ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_ENUM, "orientation-requested",
                    options_.orientation == 2 ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT);
    }
    if (options_.paper_size) {
      if (auto paper = ipp_paper(*options_.paper_size)) {
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, paper->name.c_str());
      }
    }
    IppMessage response(cupsDoRequest(link->get(), request, "/"));  // frees the request
    ipp_attribute_t* id = response ? ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    const int job_id = id != nullptr && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ? ippGetInteger(id, 0) : 0;
    if (job_id <= 0) throw link->failure(function);

    try {
      link->start_step();
      if (cupsStartDocument(link->get(), queue_.c_str(), job_id, doc_name.c_str(), CUPS_FORMAT_PDF, 1) !=
          HTTP_STATUS_CONTINUE) {
        throw link->failure(function);
      }
      link->start_step();
      if (cupsWriteRequestData(link->get(), pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
        throw link->failure(function);
      }
      link->start_step();
      if (cupsFinishDocument(link->get(), queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        throw link->failure(function);
      }
    } catch (const SpoolerError&) {
      cancel_job(queue_, job_id, limit_);  // else a part of the document stays held
      throw;
    }
  }

  std::string queue_;
  PrintJobOptions options_;
  std::chrono::milliseconds limit_;
};

}  // namespace

std::unique_ptr<PrintDocument> open_cups_print_document(const std::string& printer, const PrintJobOptions& options,
                                                        std::chrono::milliseconds limit) {
  QueueFacts facts;
  try {
    // Connect first, so a scheduler that is down is not taken for an unknown
    // printer.
    Link link = connect_scheduler("OpenPrinter", limit);
    facts = read_queue_facts(*link, printer);
  } catch (const SpoolerError& e) {
    throw device_error(e);
  }
  // A stopped queue would hold the job unseen; say so before anything is
  // drawn, as the spooler does.
  if (facts.refusal) throw PrintDeviceError(facts.refusal->code, "StartDoc", facts.refusal->message);
  return std::make_unique<CupsPdfDocument>(job_medium(facts.medium, options), std::move(facts.name), options, limit);
}

}  // namespace kirna::platform
