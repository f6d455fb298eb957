// The CUPS backend of Spooler (Linux). Each handle holds its own connection
// to the scheduler named by CUPS_SERVER (cupsServer()), never libcups's
// shared per-thread one, so handles may be used from any thread; one handle
// is used by one thread at a time. enum_printers and default_printer open a
// connection per call.
//
// Failures are reported with the Windows code where the meaning is the same
// (unknown queue 1801, refused 5, stopped or offline 21) and with the CUPS
// status number and text otherwise.
#pragma once

#include <optional>
#include <string>

#include "platform/spooler.h"

namespace kirna::platform {

class CupsSpooler : public Spooler {
 public:
  std::vector<std::string> enum_printers() override;
  std::string default_printer() override;
  PrinterHandle open_printer(const std::string& name) override;
  void start_doc(PrinterHandle h, const std::string& doc_name) override;
  void start_page(PrinterHandle h) override;
  void write(PrinterHandle h, std::string_view bytes) override;
  void end_page(PrinterHandle h) override;
  void end_doc(PrinterHandle h) override;
  void close_printer(PrinterHandle h) override;
};

// The failure for a CUPS (IPP) status number and its text, as the given
// Windows spooler function: 1030 (not found) → 1801, 1286 (not accepting)
// and the authorisation statuses → 5, anything else unchanged.
SpoolerError cups_failure(long ipp_status, const std::string& text, const std::string& function);

// What a queue's state means for a new job: nullopt when it can take one.
// `state` is printer-state (3 idle, 4 processing, 5 stopped), `reasons` the
// printer-state-reasons keywords separated by commas.
struct QueueRefusal {
  long code;
  std::string message;
};
std::optional<QueueRefusal> queue_refusal(int state, bool accepting, const std::string& reasons);

}  // namespace kirna::platform
