// The Windows print spooler (winspool), one Win32 call per Spooler step.
//
// Plain Win32, no Qt, so it cross-compiles with mingw-w64 and runs under
// Wine. Names cross the boundary as UTF-8 and go to the system as UTF-16.
// The object holds no state: a PrinterHandle is the spooler's HANDLE itself,
// so any number of threads may use one Win32Spooler at once. A handle is
// owned by the caller until close_printer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

namespace kirna::platform {

class Win32Spooler : public Spooler {
 public:
  std::vector<std::string> enum_printers() override;  // EnumPrinters, level 1
  std::string default_printer() override;             // GetDefaultPrinter

  PrinterHandle open_printer(const std::string& name) override;
  void start_doc(PrinterHandle h, const std::string& doc_name) override;
  void start_page(PrinterHandle h) override;
  void write(PrinterHandle h, std::string_view bytes) override;
  void end_page(PrinterHandle h) override;
  void end_doc(PrinterHandle h) override;
  void close_printer(PrinterHandle h) override;
};

namespace win32 {

// The system's text for a Windows error code in UTF-8, without the trailing
// line break, or "Windows error <code>" when the system has none.
std::string system_message(unsigned long code);

// UTF-8 <-> UTF-16. Both throw SpoolerError(1113, function, ...) for input
// that is not valid in its encoding, naming `function` as the failed step.
std::wstring to_wide(std::string_view utf8, const char* function);
std::string to_utf8(std::wstring_view wide);

}  // namespace win32
}  // namespace kirna::platform
