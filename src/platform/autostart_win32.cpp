// The current user's Run key: Windows starts every program named there when
// the user logs in. The agent keeps one REG_SZ value in it holding its full
// path, without quotes or arguments.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/failure_text.h"
#include "platform/spooler_win32.h"

namespace kirna::platform {

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"KirnaPOS_Agent";

// Registry calls return their error instead of setting the thread's last
// error.
[[noreturn]] void fail(LSTATUS code, const char* function) {
  const auto error = static_cast<unsigned long>(code);
  throw AutostartError(failure_text(static_cast<long>(error), function, win32::system_message(error)));
}

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

class RunKeyAutostart : public Autostart {
 public:
  std::optional<fs::path> registered_path() const override {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return std::nullopt;
    // The value may change between the sizing call and the read; ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0;
      DWORD size = 0;
      if (RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
      if (type != REG_SZ) return std::nullopt;
      // One more character than asked for: stored data need not end in NUL.
      std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
      DWORD got = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
      const LSTATUS status =
          RegQueryValueExW(key.get(), kValueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
      if (status == ERROR_MORE_DATA) continue;
      if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
      std::wstring text(data.data(), got / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return fs::path(std::move(text));
    }
    return std::nullopt;
  }

  // A fresh user profile (and a new Wine prefix) may have no Run key yet;
  // RegCreateKeyExW opens it when it exists and creates it otherwise.
  void enable(const fs::path& program) override {
    RegistryKey key;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                     nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS) fail(status, "RegCreateKeyEx");
    const std::wstring& data = program.native();
    const DWORD size = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key.get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), size);
    if (status != ERROR_SUCCESS) fail(status, "RegSetValueEx");
  }

  // Without a Run key there is no registration to remove.
  void disable() override {
    RegistryKey key;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, key.out());
    if (status == ERROR_FILE_NOT_FOUND) return;
    if (status != ERROR_SUCCESS) fail(status, "RegOpenKeyEx");
    RegDeleteValueW(key.get(), kValueName);
  }
};

}  // namespace

std::unique_ptr<Autostart> make_autostart() { return std::make_unique<RunKeyAutostart>(); }

}  // namespace kirna::platform
