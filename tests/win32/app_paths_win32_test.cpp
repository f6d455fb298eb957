// The program's own path from GetModuleFileNameW: the application directory
// (config.ini, printers.json) is derived from it, and shops install into
// folders whose names are not ASCII.
#include "platform/app_paths.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kReportFlag[] = L"--report-program-path";

std::wstring quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

// For messages: path::string() would throw on characters outside the ANSI
// code page.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The report is the path's UTF-16 units as they are, so nothing in between
// can change a character.
void write_report(const fs::path& report, const std::wstring& path) {
  std::ofstream(report, std::ios::binary).write(reinterpret_cast<const char*>(path.data()),
                                                static_cast<std::streamsize>(path.size() * sizeof(wchar_t)));
}

std::wstring read_report(const fs::path& report) {
  std::ifstream file(report, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  std::wstring path(bytes.size() / sizeof(wchar_t), L'\0');
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(path.size() * sizeof(wchar_t)),
            reinterpret_cast<char*>(path.data()));
  return path;
}

// Runs `program` with kReportFlag and returns the path it reported.
fs::path path_reported_by(const fs::path& program, const fs::path& report) {
  std::wstring command = quoted(program) + L" " + kReportFlag + L" " + quoted(report);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return {};
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exit_code, 0u);
  return fs::path(read_report(report));
}

TEST(Win32AppPaths, IsThisProgramFile) {
  const fs::path path = running_program_path();
  EXPECT_TRUE(path.is_absolute()) << utf8(path);
  EXPECT_TRUE(fs::is_regular_file(path)) << utf8(path);
  EXPECT_EQ(path.filename(), fs::path(L"app_paths_win32_test.exe"));
}

TEST(Win32AppPaths, FollowsTheProgramIntoAFolderWithANonAsciiName) {
  const fs::path dir = fs::temp_directory_path() / (L"Kirna Kas\u00e9 \u2615 \U0001F37A " + std::to_wstring(GetCurrentProcessId()));
  fs::create_directories(dir);
  const fs::path copy = dir / L"agen kasir.exe";
  fs::copy_file(running_program_path(), copy, fs::copy_options::overwrite_existing);
  const fs::path reported = path_reported_by(copy, dir / L"report.txt");
  EXPECT_TRUE(fs::equivalent(reported, copy)) << "reported " << utf8(reported);
  EXPECT_EQ(reported.filename(), copy.filename());
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace kirna::platform

// With kReportFlag the program writes running_program_path() to the named
// file instead of running the tests.
int main(int argc, char** argv) {
  int wide_argc = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &wide_argc);
  if (wide_argv != nullptr && wide_argc == 3 && std::wstring(wide_argv[1]) == kirna::platform::kReportFlag) {
    kirna::platform::write_report(wide_argv[2], kirna::platform::running_program_path().wstring());
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
