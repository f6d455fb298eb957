#include "platform/spooler_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cwchar>
#include <limits>

namespace kirna::platform {
namespace {

using win32::system_message;

// Reads GetLastError first, before anything else can overwrite it.
[[noreturn]] void fail(const char* function) {
  const DWORD code = GetLastError();
  // Some drivers fail a call without setting an error; "The operation
  // completed successfully." must not be the whole story.
  if (code == ERROR_SUCCESS) throw SpoolerError(0, function, "The spooler reported a failure without a reason.");
  throw SpoolerError(static_cast<long>(code), function, system_message(code));
}

[[noreturn]] void fail_with(DWORD code, const char* function) {
  throw SpoolerError(static_cast<long>(code), function, system_message(code));
}

// A step on no handle is a caller's fault; say so the same way on every
// system (Wine lets some steps pass on a null handle).
HANDLE native(PrinterHandle h, const char* function) {
  if (!h) fail_with(ERROR_INVALID_HANDLE, function);
  return static_cast<HANDLE>(h.impl);
}

}  // namespace

namespace win32 {

std::string system_message(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (length != 0 && text != nullptr) message.assign(text, length);
  if (text != nullptr) LocalFree(text);
  // System texts end in CR LF, sometimes after a blank.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                              message.back() == L'\t')) {
    message.pop_back();
  }
  if (message.empty()) return "Windows error " + std::to_string(code);
  return to_utf8(message);
}

std::wstring to_wide(std::string_view utf8, const char* function) {
  if (utf8.empty()) return {};
  if (utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max())) fail_with(ERROR_INVALID_PARAMETER, function);
  const int in = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in, nullptr, 0);
  if (n <= 0) fail_with(ERROR_NO_UNICODE_TRANSLATION, function);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in, wide.data(), n) != n) fail(function);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Names come from the system; an unpaired surrogate becomes U+FFFD rather
  // than failing the whole listing.
  const int in = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), in, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace win32

std::vector<std::string> Win32Spooler::enum_printers() {
  constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  // PRINTER_INFO_1W records hold pointers: keep the buffer 8-byte aligned.
  std::vector<std::uint64_t> buffer;
  DWORD needed = 0;
  DWORD returned = 0;
  // The list may grow between the sizing call and the fetch; ask again then.
  for (int attempt = 0;; ++attempt) {
    const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    auto* data = buffer.empty() ? nullptr : reinterpret_cast<BYTE*>(buffer.data());
    if (EnumPrintersW(flags, nullptr, 1, data, size, &needed, &returned)) break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || attempt == 4) fail("EnumPrinters");
    buffer.assign((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
  }
  std::vector<std::string> names;
  if (returned == 0) return names;
  const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
  names.reserve(returned);
  for (DWORD i = 0; i < returned; ++i) {
    names.push_back(info[i].pName ? win32::to_utf8(info[i].pName) : std::string());
  }
  return names;
}

std::string Win32Spooler::default_printer() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  for (int attempt = 0; attempt < 5 && size != 0; ++attempt) {
    std::wstring name(size, L'\0');
    if (GetDefaultPrinterW(name.data(), &size)) {
      name.resize(wcsnlen(name.c_str(), name.size()));
      return win32::to_utf8(name);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  // No default printer (ERROR_FILE_NOT_FOUND) or no spooler to ask.
  return {};
}

PrinterHandle Win32Spooler::open_printer(const std::string& name) {
  // An empty name would open the print server itself, and text after a NUL
  // would be dropped, opening a different printer: neither names a printer.
  if (name.empty() || name.find('\0') != std::string::npos) fail_with(ERROR_INVALID_PRINTER_NAME, "OpenPrinter");
  std::wstring wide = win32::to_wide(name, "OpenPrinter");
  HANDLE handle = nullptr;
  if (!OpenPrinterW(wide.data(), &handle, nullptr)) fail("OpenPrinter");
  return PrinterHandle{handle};
}

void Win32Spooler::start_doc(PrinterHandle h, const std::string& doc_name) {
  std::wstring name = win32::to_wide(doc_name, "StartDocPrinter");
  wchar_t datatype[] = L"RAW";
  DOC_INFO_1W info{};
  info.pDocName = name.data();
  info.pOutputFile = nullptr;
  info.pDatatype = datatype;
  if (StartDocPrinterW(native(h, "StartDocPrinter"), 1, reinterpret_cast<BYTE*>(&info)) == 0) fail("StartDocPrinter");
}

void Win32Spooler::start_page(PrinterHandle h) {
  if (!StartPagePrinter(native(h, "StartPagePrinter"))) fail("StartPagePrinter");
}

void Win32Spooler::write(PrinterHandle h, std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<DWORD>::max()) fail_with(ERROR_INVALID_PARAMETER, "WritePrinter");
  const DWORD size = static_cast<DWORD>(bytes.size());
  DWORD written = 0;
  // All bytes in one call; const_cast because the API takes LPVOID.
  if (!WritePrinter(native(h, "WritePrinter"), const_cast<char*>(bytes.data()), size, &written)) fail("WritePrinter");
  // A short write would silently drop the end of the document.
  if (written != size) fail_with(ERROR_WRITE_FAULT, "WritePrinter");
}

void Win32Spooler::end_page(PrinterHandle h) {
  if (!EndPagePrinter(native(h, "EndPagePrinter"))) fail("EndPagePrinter");
}

void Win32Spooler::end_doc(PrinterHandle h) {
  if (!EndDocPrinter(native(h, "EndDocPrinter"))) fail("EndDocPrinter");
}

void Win32Spooler::close_printer(PrinterHandle h) {
  if (!ClosePrinter(native(h, "ClosePrinter"))) fail("ClosePrinter");
}

}  // namespace kirna::platform
