// Stand-in for an outside program started by run_process: splits its own
// command line with CommandLineToArgvW and writes the arguments after the
// program name to the file named by KIRNA_RECORD_TO, each as UTF-16 followed
// by a NUL. KIRNA_HANG_MS makes it wait that long first; it then exits with
// KIRNA_EXIT_CODE (0 when unset).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

std::wstring environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

}  // namespace

int main() {
  if (const std::wstring hang = environment(L"KIRNA_HANG_MS"); !hang.empty()) {
    Sleep(static_cast<DWORD>(std::wcstoul(hang.c_str(), nullptr, 10)));
  }
  if (const std::wstring record = environment(L"KIRNA_RECORD_TO"); !record.empty()) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return 90;
    std::wstring text;
    for (int i = 1; i < count; ++i) {
      text += argv[i];
      text.push_back(L'\0');
    }
    LocalFree(argv);
    HANDLE file = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 91;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    if (!ok) return 92;
  }
  const std::wstring code = environment(L"KIRNA_EXIT_CODE");
  return code.empty() ? 0 : static_cast<int>(std::wcstoul(code.c_str(), nullptr, 10));
}
