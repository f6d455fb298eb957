// The CUPS backend of Spooler (Linux). Each handle holds its own connection
// to the scheduler named by CUPS_SERVER (cupsServer()), never libcups's
// shared per-thread one, so handles may be used from any thread; one handle
// is used by one thread at a time. enum_printers and default_printer open a
// connection per call.
//
// Failures are reported with the Windows code where the meaning is the same
// (unknown queue 1801, refused 5, stopped or offline 21, no answer in time
// 1460) and with the CUPS status number and text otherwise.
//
// Time limit: each step (OpenPrinter with its connection, StartDocPrinter,
// each WritePrinter, EndDocPrinter, a listing) waits for the scheduler at
// most the spooler's time limit in all, 10 s unless set otherwise, checked
// every tenth of it (at most every 250 ms): a scheduler that does not answer
// fails the step with 1460 "This operation returned because the timeout
// period expired.". A scheduler that keeps sending, however slowly, is not
// cut off. Clean-up after a failure (cancelling a started job) has a limit
// of its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/spooler.h"

namespace kirna::platform {

inline constexpr std::chrono::milliseconds kCupsTimeLimit{10000};

// The time limit written in KIRNA_CUPS_TIMEOUT_MS (tests use a short one): a
// whole number of milliseconds from 1 to 600000, or nullopt for any other
// text.
std::optional<std::chrono::milliseconds> parse_cups_time_limit(std::string_view text);

class CupsSpooler : public Spooler {
 public:
  explicit CupsSpooler(std::chrono::milliseconds time_limit = kCupsTimeLimit) : time_limit_(time_limit) {}

  std::chrono::milliseconds time_limit() const { return time_limit_; }

  std::vector<std::string> enum_printers() override;
  std::string default_printer() override;
  PrinterHandle open_printer(const std::string& name) override;
  void start_doc(PrinterHandle h, const std::string& doc_name) override;
  void start_page(PrinterHandle h) override;
  void write(PrinterHandle h, std::string_view bytes) override;
  void end_page(PrinterHandle h) override;
  void end_doc(PrinterHandle h) override;
  void close_printer(PrinterHandle h) override;

 private:
  std::chrono::milliseconds time_limit_;
};

// The failure for a CUPS (IPP) status number and its text, as the given
// Windows spooler function: 1030 (not found) → 1801, 1286 (not accepting)
// and the authorisation statuses → 5, anything else unchanged.
SpoolerError cups_failure(long ipp_status, const std::string& text, const std::string& function);

// The failure of a step whose wait for the scheduler at `server` ran out
// after `limit`: 1460 with the Windows text and what happened.
SpoolerError cups_time_limit_failure(const std::string& server, std::chrono::milliseconds limit,
                                     const std::string& function);

// What a queue's state means for a new job: nullopt when it can take one.
// `state` is printer-state (3 idle, 4 processing, 5 stopped), `reasons` the
// printer-state-reasons keywords separated by commas.
struct QueueRefusal {
  long code;
  std::string message;
};
std::optional<QueueRefusal> queue_refusal(int state, bool accepting, const std::string& reasons);

}  // namespace kirna::platform
