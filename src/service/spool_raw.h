// RAW spooling: hands finished printer bytes to a printer queue as one RAW
// document, through the step-by-step spooler interface.
//
// Thread-safety: spool_raw may run on any thread and takes no lock itself;
// callers that must reach the queues one at a time hold _PRINT_LOCK around
// it (/print, /drawer, /print-bytes, the restaurant Test button).
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/spooler.h"

namespace kirna::service {

// One lock for the whole process; not re-entrant; held only around spooling.
extern std::mutex _PRINT_LOCK;

// The failure when the agent has no spooler interface at all.
class PrintingUnavailable : public std::runtime_error {
 public:
  PrintingUnavailable();
};

// OpenPrinter, StartDocPrinter (RAW, `doc_name`), StartPagePrinter, one
// WritePrinter with all bytes, EndPagePrinter, EndDocPrinter, ClosePrinter.
// On a failure it ends with that failure (platform::SpoolerError) after
// ending every started document and closing every opened handle; when the
// clean-up EndDocPrinter fails as well, its failure is the one reported.
// Without a spooler (nullptr) it throws PrintingUnavailable and calls nothing.
void spool_raw(platform::Spooler* spooler, const std::string& printer_name, std::string_view data,
               const std::string& doc_name);
// The same on the process's spooler (platform::spooler()).
void spool_raw(const std::string& printer_name, std::string_view data, const std::string& doc_name);

}  // namespace kirna::service
