/*
 * Implements whole-file writing and atomic replacement with Win32 calls on wide paths. Every
 * failure goes through fail, which turns the Win32 error code into a runtime_error in the "<path>:
 * <reason>" form, with the path in UTF-8 and the system's own message. write_file creates or
 * truncates the file, writes it in chunks and flushes it before closing; replace_file then moves
 * the finished file over its target.
 */
#include <windows.h>

#include <string>
#include <stdexcept>

#include "platform/atomic_file.h"

namespace kirna::platform {

namespace {

// Converts the wide native path to UTF-8 in two passes: the first call only asks for the byte
// count, the second fills a buffer of that size. A failed sizing call (n <= 0) gives an empty
// string instead of throwing.
std::string utf8_path(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's message for a Win32 error, in UTF-8.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
  // buffer. That is why &buffer is passed cast to LPWSTR, and why LocalFree releases it below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer != nullptr) {
    // Trailing line breaks and spaces are trimmed so the reason ends the "path: reason" line
    // cleanly.
    std::wstring wide(buffer, n);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
    int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    text.assign(static_cast<std::size_t>(len > 0 ? len : 0), '\0');
    if (len > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), len, nullptr, nullptr);
  }
  if (buffer != nullptr) LocalFree(buffer);
  // When no message is found or the conversion fails, the numeric code still appears, e.g.
  // "Windows error 5".
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

[[noreturn]] void fail(DWORD code, const std::filesystem::path& path) {
  throw std::runtime_error(utf8_path(path) + ": " + system_message(code));
}

}  // namespace

// The file takes the ACL inherited from its directory, whatever `access`
// asks: the agent's application directory is where that is set, so config.ini
// is as private there as the directory is.
void write_file(const std::filesystem::path& path, std::string_view bytes, FileAccess /*access*/) {
  // Share mode 0 keeps other handles off the file while it is being written. CREATE_ALWAYS
  // truncates an existing file, like O_TRUNC on POSIX.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail(GetLastError(), path);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile takes a DWORD length, so a buffer larger than 0x40000000 bytes is written in
    // pieces of at most that size; a 3 GiB buffer takes three calls.
    DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr)) {
      DWORD code = GetLastError();
      CloseHandle(file);
      fail(code, path);
    }
    // Advancing by the count actually written, not by chunk, keeps a short write from skipping
    // bytes.
    p += written;
    left -= written;
  }
  // The flush puts the bytes on disk before replace_file moves the file into place, so a crash
  // after the rename does not leave the new name over unwritten data.
  if (!FlushFileBuffers(file)) {
    DWORD code = GetLastError();
    CloseHandle(file);
    fail(code, path);
  }
  CloseHandle(file);
}

// The file keeps the ACL it inherited from the application directory.
void restrict_to_owner(const std::filesystem::path&) noexcept {}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move is on disk. The error names
  // the target path.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail(GetLastError(), to);
  }
}

}  // namespace kirna::platform
