/*
 * Starts Notepad on the absolute path as a separate process and returns without waiting for it.
 * Failures to start it become OpenTextFileError, carrying the code and text from CreateProcess.
 */
#include "platform/open_text_file.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/failure_text.h"
#include "platform/spooler_win32.h"
#include "platform/windows_command_line.h"

namespace kirna::platform {

bool open_text_file(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return false;

  std::filesystem::path full = std::filesystem::absolute(path, ignored);
  if (full.empty()) full = path;
  // The path is quoted into one argument by windows_command_line rather than passed through a
  // shell.
  std::wstring command = windows_command_line(L"notepad.exe", {full.wstring()});
  // CreateProcessW may modify its command-line buffer, so it gets a writable, NUL-terminated copy.
  std::vector<wchar_t> writable(command.begin(), command.end());
  writable.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    const DWORD code = GetLastError();
    throw OpenTextFileError(failure_text(static_cast<long>(code), "CreateProcess", win32::system_message(code)));
  }
  // Not waited for: the editor belongs to the user from here on.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace kirna::platform
