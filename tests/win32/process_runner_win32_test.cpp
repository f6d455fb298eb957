// Running an outside program on Windows: the argument list reaches the child
// exactly as given (the child splits its command line with
// CommandLineToArgvW), the exit code comes back, and a child still running
// at the limit is terminated. The child is record_arguments.exe, built beside
// this test program.
#include "platform/process_runner.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler_win32.h"

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ProcessOutcome::Kind;

fs::path this_program_folder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(std::wstring(path, n)).parent_path();
}

// The arguments the child recorded, UTF-8, in order.
std::vector<std::string> recorded_arguments(const fs::path& record) {
  std::ifstream in(record, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L'\0', start)) != std::wstring::npos; start = end + 1) {
    args.push_back(win32::to_utf8(std::wstring_view(text).substr(start, end - start)));
  }
  return args;
}

// How many children of this process run `exe`.
int children_running(const wchar_t* exe) {
  int count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, exe) == 0) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

class ProcessRunnerWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in goes into a folder with a blank and a non-ASCII letter, as
    // "C:\Program Files\SumatraPDF" would be.
    folder_ = fs::temp_directory_path() / L"Kirna Sumatra ü";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    viewer_ = folder_ / L"SumatraPDF.exe";
    fs::copy_file(this_program_folder() / L"record_arguments.exe", viewer_);
    record_ = folder_ / L"arguments.bin";
    SetEnvironmentVariableW(L"KIRNA_RECORD_TO", record_.c_str());
  }
  void TearDown() override {
    for (const wchar_t* name : {L"KIRNA_RECORD_TO", L"KIRNA_EXIT_CODE", L"KIRNA_HANG_MS"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  fs::path viewer_;
  fs::path record_;
};

TEST_F(ProcessRunnerWin32Test, ArgumentsRoundTripExactly) {
  const std::vector<std::string> args = {
      "-print-to",
      "Kasir \"Lantai 2\"",  // a printer name with blanks and quotes
      "",
      "C:\\Program Files\\",  // trailing backslash inside quotes
      "C:\\nota\\",           // trailing backslash, no blank
      "a\\\\\"b",             // backslashes right before a quote
      "\"",
      "\\\\server\\Kasir 2",
      "tab\there",
      "  ",
      "-print-settings",
      "fit,paper=a4,duplex",
      "nota ü €.pdf",
      "plain",
  };
  const auto outcome = run_process(viewer_, args, 30s);
  ASSERT_EQ(outcome.kind, Kind::exited) << outcome.failure;
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(recorded_arguments(record_), args);
}

TEST_F(ProcessRunnerWin32Test, ExitCodePassesThrough) {
  for (const char* code : {"0", "1", "3", "255", "4294967295"}) {
    SCOPED_TRACE(code);
    SetEnvironmentVariableA("KIRNA_EXIT_CODE", code);
    const auto outcome = run_process(viewer_, {"-silent"}, 30s);
    EXPECT_EQ(outcome.kind, Kind::exited) << outcome.failure;
    EXPECT_EQ(outcome.exit_code, std::stoll(code));
  }
}

TEST_F(ProcessRunnerWin32Test, HangingChildIsTerminatedAtTheLimit) {
  SetEnvironmentVariableW(L"KIRNA_HANG_MS", L"60000");
  const auto started = std::chrono::steady_clock::now();
  const auto outcome = run_process(viewer_, {"-silent"}, 500ms);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome.kind, Kind::timed_out);
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 30s);  // far below the child's own 60 s
  EXPECT_EQ(children_running(L"SumatraPDF.exe"), 0);
  EXPECT_FALSE(fs::exists(record_));  // cut off before it got to write
}

TEST_F(ProcessRunnerWin32Test, MissingProgramIsNotStarted) {
  const auto outcome = run_process(folder_ / L"missing" / L"SumatraPDF.exe", {"-silent"}, 30s);
  EXPECT_EQ(outcome.kind, Kind::not_started);
  EXPECT_EQ(outcome.failure.rfind("(3, 'CreateProcess', ", 0), 0u) << outcome.failure;
}

TEST_F(ProcessRunnerWin32Test, ArgumentThatIsNotUtf8IsNotStarted) {
  const auto outcome = run_process(viewer_, {"nota\xff.pdf"}, 30s);
  EXPECT_EQ(outcome.kind, Kind::not_started);
  EXPECT_NE(outcome.failure.find("1113"), std::string::npos) << outcome.failure;
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace kirna::platform
