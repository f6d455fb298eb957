// The print spooler, step by step as the Windows spooler API has it, so that
// callers keep the same guarantees (every started document ended, every
// opened handle closed) on every backend.
//
// Backends: CUPS (Linux), winspool (Windows), a folder (demos and tests).
// Each call may run on any thread; a backend keeps no per-call state outside
// the handle it returns.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kirna::platform {

// A failed spooler call: the Windows error code (or the backend's own status
// where Windows has no equivalent), the Windows function the step stands for
// and the system's message. what() is "(1801, 'OpenPrinter', 'The printer
// name is invalid.')".
class SpoolerError : public std::runtime_error {
 public:
  SpoolerError(long code, std::string function, std::string message);
  long code() const { return code_; }
  const std::string& function() const { return function_; }
  const std::string& message() const { return message_; }

 private:
  long code_;
  std::string function_;
  std::string message_;
};

// An open printer. Owned by the caller until close_printer.
struct PrinterHandle {
  void* impl = nullptr;
  explicit operator bool() const { return impl != nullptr; }
};

class Spooler {
 public:
  virtual ~Spooler() = default;

  // Local and connected printers, in the spooler's order. Throws SpoolerError.
  virtual std::vector<std::string> enum_printers() = 0;
  // The default printer's name, or "" when there is none.
  virtual std::string default_printer() = 0;

  // Each step throws SpoolerError naming the Windows function it stands for.
  virtual PrinterHandle open_printer(const std::string& name) = 0;          // OpenPrinter
  virtual void start_doc(PrinterHandle h, const std::string& doc_name) = 0;  // StartDocPrinter, RAW
  virtual void start_page(PrinterHandle h) = 0;                              // StartPagePrinter
  virtual void write(PrinterHandle h, std::string_view bytes) = 0;           // WritePrinter
  virtual void end_page(PrinterHandle h) = 0;                                // EndPagePrinter
  virtual void end_doc(PrinterHandle h) = 0;                                 // EndDocPrinter
  virtual void close_printer(PrinterHandle h) = 0;                           // ClosePrinter
};

// The process's spooler, or nullptr when none is available. Chosen once from
// KIRNA_SPOOLER ("cups", "win32", "folder:<dir>"; default cups on Linux,
// win32 on Windows) unless set explicitly.
Spooler* spooler();
void set_spooler(std::unique_ptr<Spooler> s);  // tests; nullptr = unavailable
std::unique_ptr<Spooler> make_spooler_from_env();

}  // namespace kirna::platform
