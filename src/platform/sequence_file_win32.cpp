#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "platform/sequence_file.h"

namespace kirna::platform {

namespace {

// The generic error for a Win32 code, so callers test one category on every
// system.
[[noreturn]] void fail(DWORD code, const std::filesystem::path& file) {
  std::errc err = std::errc::io_error;
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      err = std::errc::permission_denied;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      err = std::errc::no_such_file_or_directory;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      err = std::errc::no_space_on_device;
      break;
    default:
      break;
  }
  throw std::system_error(std::make_error_code(err), file.string() + " (Windows error " + std::to_string(code) + ")");
}

// Closing the handle also drops the lock.
struct FileHandle {
  HANDLE handle;
  ~FileHandle() { CloseHandle(handle); }
};

}  // namespace

std::int64_t take_next_number(const std::filesystem::path& file, std::int64_t at_least) {
  FileHandle f{CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.handle == INVALID_HANDLE_VALUE) fail(GetLastError(), file);
  OVERLAPPED whole{};
  if (!LockFileEx(f.handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) fail(GetLastError(), file);

  char text[32];
  DWORD got = 0;
  OVERLAPPED at_start{};
  if (!ReadFile(f.handle, text, sizeof text, &got, &at_start) && GetLastError() != ERROR_HANDLE_EOF) {
    fail(GetLastError(), file);
  }
  std::int64_t last = 0;
  std::from_chars(text, text + got, last);  // not a number: starts again from at_least
  const std::int64_t next = std::max(last + 1, at_least);

  const std::string stored = std::to_string(next) + "\n";
  DWORD written = 0;
  OVERLAPPED write_at_start{};
  if (!WriteFile(f.handle, stored.data(), static_cast<DWORD>(stored.size()), &written, &write_at_start) ||
      written != stored.size()) {
    fail(GetLastError(), file);
  }
  // Closing the handle unlocks as well; unlocking first lets a waiter in
  // without waiting for the close.
  UnlockFileEx(f.handle, 0, MAXDWORD, MAXDWORD, &whole);
  return next;
}

}  // namespace kirna::platform
