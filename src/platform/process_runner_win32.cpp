#include "platform/process_runner.h"

#include <windows.h>

#include <exception>

#include "platform/failure_text.h"
#include "platform/spooler_win32.h"
#include "platform/windows_command_line.h"

namespace kirna::platform {

namespace {

ProcessOutcome not_started(DWORD code, const char* function) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::not_started;
  outcome.failure = failure_text(static_cast<long>(code), function, win32::system_message(code));
  return outcome;
}

// Closes the process handle on every way out of run_process.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() { CloseHandle(handle_); }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

// INFINITE is a DWORD value of its own; limits are kept below it.
DWORD wait_milliseconds(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return 0;
  if (limit.count() >= static_cast<long long>(INFINITE)) return INFINITE - 1;
  return static_cast<DWORD>(limit.count());
}

}  // namespace

ProcessOutcome run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds limit) {
  std::wstring command;
  try {
    std::vector<std::wstring> wide_args;
    wide_args.reserve(args.size());
    for (const std::string& argument : args) wide_args.push_back(win32::to_wide(argument, "CreateProcess"));
    command = windows_command_line(program.wstring(), wide_args);
  } catch (const std::exception& e) {
    ProcessOutcome outcome;
    outcome.failure = e.what();
    return outcome;
  }
  std::vector<wchar_t> writable(command.begin(), command.end());
  writable.push_back(L'\0');
  const std::wstring application = program.wstring();

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The program is named outright, so Windows does not search for it, and
  // no handle is inherited: the child's output goes nowhere.
  if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return not_started(GetLastError(), "CreateProcess");
  }
  CloseHandle(process.hThread);
  HandleCloser closer(process.hProcess);

  ProcessOutcome outcome;
  if (WaitForSingleObject(process.hProcess, wait_milliseconds(limit)) != WAIT_OBJECT_0) {
    // Timed out (or the wait failed): end it and wait until it is gone.
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
    outcome.kind = ProcessOutcome::Kind::timed_out;
    return outcome;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  outcome.kind = ProcessOutcome::Kind::exited;
  outcome.exit_code = static_cast<std::int64_t>(code);
  return outcome;
}

}  // namespace kirna::platform
