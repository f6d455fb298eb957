#include "platform/spooler_cups.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/cups_link.h"

namespace kirna::platform {
namespace {

constexpr long kInvalidPrinterName = 1801;
constexpr long kAccessDenied = 5;
constexpr long kNotReady = 21;
constexpr long kInvalidHandle = 6;
constexpr long kTimeout = 1460;
constexpr const char* kInvalidPrinterNameText = "The printer name is invalid.";
constexpr const char* kAccessDeniedText = "Access is denied.";
constexpr const char* kNotReadyText = "The device is not ready.";
constexpr const char* kTimeoutText = "This operation returned because the timeout period expired.";

struct DestsFree {
  int count;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

// One open printer: its connection and the job being written, if any.
struct CupsHandle {
  Link link;
  std::string name;
  std::optional<QueueRefusal> refusal;  // the queue's state when it was opened
  std::chrono::milliseconds limit;
  int job_id = 0;
  bool document_open = false;  // between cupsStartDocument and cupsFinishDocument
  bool broken = false;         // a write failed: the document can only be dropped
};

CupsHandle& handle_of(PrinterHandle h, const char* function) {
  if (!h) throw SpoolerError(kInvalidHandle, function, "The handle is invalid.");
  return *static_cast<CupsHandle*>(h.impl);
}

// What the scheduler says of a queue at open time: its own spelling of the
// name and whether it takes jobs.
struct QueueState {
  std::string name;
  int state = IPP_PSTATE_IDLE;
  bool accepting = true;
  std::string reasons;  // printer-state-reasons keywords, comma-separated
};

// A Create-Job for a RAW document; the job id, or 0 with cupsLastError set.
// cupsCreateJob would first repeat the queue look-up and fetch every
// attribute of the queue (two more round trips, the second a large reply)
// only to send this same request.
int create_job(http_t* http, const std::string& name, const std::string& title) {
  const std::string uri = queue_uri(name);
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  if (!title.empty()) ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  IppMessage response(cupsDoRequest(http, request, "/"));  // frees the request
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return 0;
  ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  return id != nullptr ? ippGetInteger(id, 0) : 0;
}

// Looks the queue up with one Get-Printer-Attributes that asks only for what
// the state check reads (cupsGetNamedDest asks for dozens of attributes and
// reads lpoptions files on every call). Throws 1801 when the scheduler does
// not know the queue.
QueueState read_queue(const SchedulerLink& link, const std::string& name, const char* function) {
  // An empty name would give the default queue and a slash an lpoptions
  // instance; neither is a queue name.
  if (name.empty() || name.find('/') != std::string::npos) {
    throw SpoolerError(kInvalidPrinterName, function, kInvalidPrinterNameText);
  }
  const std::string uri = queue_uri(name);
  if (uri.empty()) throw SpoolerError(kInvalidPrinterName, function, kInvalidPrinterNameText);
  static const char* const kWanted[] = {"printer-name", "printer-state", "printer-is-accepting-jobs",
                                        "printer-state-reasons"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  IppMessage response(cupsDoRequest(link.get(), request, "/"));  // frees the request
  const ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_NOT_FOUND) throw SpoolerError(kInvalidPrinterName, function, kInvalidPrinterNameText);
  if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) throw link.failure(function);

  QueueState queue;
  ipp_t* attrs = response.get();
  ipp_attribute_t* attr = ippFindAttribute(attrs, "printer-name", IPP_TAG_NAME);
  queue.name = attr != nullptr ? ippGetString(attr, 0, nullptr) : name;
  if ((attr = ippFindAttribute(attrs, "printer-state", IPP_TAG_ENUM)) != nullptr) queue.state = ippGetInteger(attr, 0);
  if ((attr = ippFindAttribute(attrs, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) != nullptr) {
    queue.accepting = ippGetBoolean(attr, 0) != 0;
  }
  if ((attr = ippFindAttribute(attrs, "printer-state-reasons", IPP_TAG_KEYWORD)) != nullptr) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      if (i > 0) queue.reasons += ',';
      queue.reasons += ippGetString(attr, i, nullptr);
    }
  }
  return queue;
}

}  // namespace

SpoolerError cups_failure(long ipp_status, const std::string& text, const std::string& function) {
  switch (ipp_status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return SpoolerError(kInvalidPrinterName, function, kInvalidPrinterNameText);
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
      return SpoolerError(kAccessDenied, function, kAccessDeniedText);
    default:
      break;
  }
  std::string message = text;
  if (message.empty()) message = ippErrorString(static_cast<ipp_status_t>(ipp_status));
  return SpoolerError(ipp_status, function, message);
}

SpoolerError cups_time_limit_failure(const std::string& server, std::chrono::milliseconds limit,
                                     const std::string& function) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(limit).count());
  return SpoolerError(kTimeout, function,
                      std::string(kTimeoutText) + " The print scheduler at " + server + " gave no answer within " +
                          seconds + " s.");
}

std::optional<std::chrono::milliseconds> parse_cups_time_limit(std::string_view text) {
  long long ms = 0;
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, ms);
  if (text.empty() || error != std::errc() || rest != end || ms < 1 || ms > 600000) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

std::optional<QueueRefusal> queue_refusal(int state, bool accepting, const std::string& reasons) {
  if (!accepting) return QueueRefusal{kAccessDenied, kAccessDeniedText};
  if (state == IPP_PSTATE_STOPPED) return QueueRefusal{kNotReady, kNotReadyText};
  // Keywords may carry a -report/-warning/-error suffix.
  size_t start = 0;
  while (start <= reasons.size()) {
    size_t comma = reasons.find(',', start);
    std::string keyword = reasons.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (keyword.rfind("offline", 0) == 0) return QueueRefusal{kNotReady, kNotReadyText};
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return std::nullopt;
}

std::vector<std::string> CupsSpooler::enum_printers() {
  Link link = connect_scheduler("EnumPrinters", time_limit_);
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(link->get(), &dests);
  std::unique_ptr<cups_dest_t, DestsFree> owned(dests, DestsFree{count});
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    throw link->failure("EnumPrinters");
  }
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // lpoptions instances ("q1/draft") are settings, not printers.
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  }
  return names;
}

std::string CupsSpooler::default_printer() {
  Link link;
  try {
    link = connect_scheduler("GetDefaultPrinter", time_limit_);
  } catch (const SpoolerError&) {
    return "";
  }
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(link->get(), &dests);
  std::unique_ptr<cups_dest_t, DestsFree> owned(dests, DestsFree{count});
  cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests);
  return dest != nullptr ? dest->name : "";
}

PrinterHandle CupsSpooler::open_printer(const std::string& name) {
  // Connect first, so a scheduler that is down is not taken for an unknown
  // printer.
  Link link = connect_scheduler("OpenPrinter", time_limit_);
  QueueState queue = read_queue(*link, name, "OpenPrinter");
  auto refusal = queue_refusal(queue.state, queue.accepting, queue.reasons);
  auto* handle = new CupsHandle{std::move(link), std::move(queue.name), std::move(refusal), time_limit_};
  return PrinterHandle{handle};
}

void CupsSpooler::start_doc(PrinterHandle h, const std::string& doc_name) {
  CupsHandle& p = handle_of(h, "StartDocPrinter");
  if (p.job_id != 0) throw SpoolerError(kInvalidHandle, "StartDocPrinter", "The handle is invalid.");
  // A stopped queue would take the job and hold it unseen; the shop must
  // hear that the printer is not ready instead. The state was read when the
  // handle was opened, which for the agent is just before.
  if (p.refusal) throw SpoolerError(p.refusal->code, "StartDocPrinter", p.refusal->message);

  p.link->start_step();
  int job_id = create_job(p.link->get(), p.name, doc_name);
  if (job_id <= 0) throw p.link->failure("StartDocPrinter");
  if (cupsStartDocument(p.link->get(), p.name.c_str(), job_id, doc_name.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    SpoolerError failure = p.link->failure("StartDocPrinter");
    cancel_job(p.name, job_id, p.limit);  // else it stays held in the queue
    throw failure;
  }
  p.job_id = job_id;
  p.document_open = true;
  p.broken = false;
}

void CupsSpooler::start_page(PrinterHandle h) {
  CupsHandle& p = handle_of(h, "StartPagePrinter");
  if (!p.document_open) throw SpoolerError(kInvalidHandle, "StartPagePrinter", "The handle is invalid.");
}

void CupsSpooler::write(PrinterHandle h, std::string_view bytes) {
  CupsHandle& p = handle_of(h, "WritePrinter");
  if (!p.document_open || p.broken) {
    throw SpoolerError(kInvalidHandle, "WritePrinter", "The handle is invalid.");
  }
  if (bytes.empty()) return;
  p.link->start_step();
  if (cupsWriteRequestData(p.link->get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
    p.broken = true;
    throw p.link->failure("WritePrinter");
  }
}

void CupsSpooler::end_page(PrinterHandle h) {
  CupsHandle& p = handle_of(h, "EndPagePrinter");
  if (!p.document_open) throw SpoolerError(kInvalidHandle, "EndPagePrinter", "The handle is invalid.");
}

void CupsSpooler::end_doc(PrinterHandle h) {
  CupsHandle& p = handle_of(h, "EndDocPrinter");
  if (!p.document_open) throw SpoolerError(kInvalidHandle, "EndDocPrinter", "The handle is invalid.");
  p.document_open = false;
  if (p.broken) {
    // Half a document must not print: drop it. The write's failure is the
    // one the caller reports.
    cancel_job(p.name, p.job_id, p.limit);
    p.job_id = 0;
    return;
  }
  p.link->start_step();
  ipp_status_t status = cupsFinishDocument(p.link->get(), p.name.c_str());
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    SpoolerError failure = p.link->failure("EndDocPrinter");
    cancel_job(p.name, p.job_id, p.limit);
    p.job_id = 0;
    throw failure;
  }
  p.job_id = 0;
}

void CupsSpooler::close_printer(PrinterHandle h) {
  if (!h) return;
  std::unique_ptr<CupsHandle> p(static_cast<CupsHandle*>(h.impl));
  // A document never ended is abandoned, not printed.
  if (p->job_id != 0) cancel_job(p->name, p->job_id, p->limit);
}

}  // namespace kirna::platform
