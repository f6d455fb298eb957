// Edit Config on Windows: Notepad is started on an existing file and left
// running (not waited for); a missing file starts nothing.
#include "platform/open_text_file.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The ids of this process's children running notepad.exe.
std::vector<DWORD> notepad_children() {
  std::vector<DWORD> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, L"notepad.exe") == 0) {
      children.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return children;
}

// The command line a process was started with, read from its process
// parameters; "" when they cannot be read.
std::wstring command_line_of(DWORD id) {
  std::wstring line;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
  if (!process) return line;
  using Query = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (query && query(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) >= 0 &&
      ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) &&
      ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters), nullptr)) {
    std::vector<wchar_t> text(parameters.CommandLine.Length / sizeof(wchar_t));
    if (ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(), parameters.CommandLine.Length,
                          nullptr)) {
      line.assign(text.begin(), text.end());
    }
  }
  CloseHandle(process);
  return line;
}

// Ends the Notepad this test started (by its id).
void end_child(DWORD id) {
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
}

class OpenTextFileWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / L"Kirna Agent ü";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    for (DWORD id : notepad_children()) end_child(id);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(OpenTextFileWin32Test, MissingFileStartsNothing) {
  EXPECT_FALSE(open_text_file(folder_ / L"config.ini"));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(notepad_children().empty());
}

TEST_F(OpenTextFileWin32Test, NotepadStartsWithoutBeingWaitedFor) {
  const fs::path config = folder_ / L"config.ini";
  std::ofstream(config) << "[DEFAULT]\r\n";
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(open_text_file(config));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  const auto children = notepad_children();
  ASSERT_EQ(children.size(), 1u);
  // The whole path, quoted, as Notepad's one argument.
  EXPECT_EQ(command_line_of(children.front()), L"notepad.exe \"" + fs::absolute(config).wstring() + L"\"");
}

}  // namespace
}  // namespace kirna::platform
