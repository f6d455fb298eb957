/*
 * Drives a spooler through one RAW document and makes sure that whatever it opened or started is
 * ended and closed before an exception leaves. After the printer is opened, three try blocks cover
 * the three phases: starting the document, writing the page, and ending the document. Each phase
 * has its own clean-up.
 */
#include "service/spool_raw.h"

namespace kirna::service {

std::mutex _PRINT_LOCK;

PrintingUnavailable::PrintingUnavailable()
    : std::runtime_error("Library printing tidak tersedia: agent ini dibangun tanpa antarmuka spooler") {}

namespace {

// Closing after a failure must not hide that failure.
void close_quietly(platform::Spooler& spooler, platform::PrinterHandle handle) {
  try {
    spooler.close_printer(handle);
  } catch (...) {
  }
}

}  // namespace

void spool_raw(platform::Spooler* spooler, const std::string& printer_name, std::string_view data,
               const std::string& doc_name) {
  if (spooler == nullptr) throw PrintingUnavailable();

  // If opening fails nothing is held yet, so that exception passes straight out.
  const platform::PrinterHandle handle = spooler->open_printer(printer_name);
  try {
    spooler->start_doc(handle, doc_name);
  } catch (...) {
    close_quietly(*spooler, handle);
    throw;
  }

  try {
    spooler->start_page(handle);
    spooler->write(handle, data);
    spooler->end_page(handle);
  } catch (...) {
    // The page failure is kept so that it outlives the nested try below and is rethrown after the
    // document has been ended.
    const std::exception_ptr page_failure = std::current_exception();
    try {
      spooler->end_doc(handle);
    } catch (...) {
      close_quietly(*spooler, handle);
      throw;  // the failure of EndDocPrinter wins
    }
    close_quietly(*spooler, handle);
    std::rethrow_exception(page_failure);
  }

  try {
    spooler->end_doc(handle);
  } catch (...) {
    close_quietly(*spooler, handle);
    throw;
  }
  // On success close_printer is called directly, so a failure to close reaches the caller.
  spooler->close_printer(handle);
}

void spool_raw(const std::string& printer_name, std::string_view data, const std::string& doc_name) {
  spool_raw(platform::spooler(), printer_name, data, doc_name);
}

}  // namespace kirna::service
