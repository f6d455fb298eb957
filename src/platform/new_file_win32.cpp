/*
 * Windows side of create_new_file. CREATE_NEW refuses a name that exists, so false is returned,
 * and other errors become runtime_error text in UTF-8. Writes go out in chunks, and on a write or
 * close failure the file is deleted and the first error is thrown. Both helpers turn wide Windows
 * strings into the UTF-8 of the exception message.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/new_file.h"

namespace kirna::platform {

namespace {

// The first call measures the UTF-8 length and the second fills the string; a failed measure gives
// an empty string.
std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  // Trailing line breaks and spaces are stripped from the system text; when no text is available,
  // the fallback "Windows error <code>" is used instead.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring wide;
  if (n > 0 && buffer != nullptr) wide.assign(buffer, n);
  if (buffer != nullptr) LocalFree(buffer);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
  std::string text = utf8(wide);
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

[[noreturn]] void fail(DWORD code, const std::filesystem::path& path) {
  throw std::runtime_error(utf8(path.native()) + ": " + system_message(code));
}

}  // namespace

bool create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // Either code means the name is taken, and the function returns false without touching
    // anything.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return false;
    fail(code, path);
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  DWORD code = 0;
  while (left > 0) {
    // Caps each write so its count fits the DWORD that WriteFile takes; partial writes advance p
    // and the loop continues.
    DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr)) {
      code = GetLastError();
      break;
    }
    p += written;
    left -= written;
  }
  // A close failure is reported only when no write error came first.
  if (!CloseHandle(file) && code == 0) code = GetLastError();
  if (code != 0) {
    DeleteFileW(path.c_str());
    fail(code, path);
  }
  return true;
}

}  // namespace kirna::platform
