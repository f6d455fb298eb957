// The Run value under HKEY_CURRENT_USER: Windows starts what it names at
// login, so it must hold the agent's exact path as a plain REG_SZ, also for
// folders with blanks and non-ASCII names, and follow the agent when its
// folder moves. The Wine prefix is shared by the whole run: every test
// leaves the value as it found it (absent).
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"KirnaPOS_Agent";
constexpr wchar_t kScratchKey[] = L"Software\\KirnaAutostartTest";

struct StoredValue {
  DWORD type = 0;
  std::wstring data;  // as stored, trailing NULs removed
};

// The value as the registry holds it, read without the code under test.
std::optional<StoredValue> stored_value(HKEY root = HKEY_CURRENT_USER) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(root, kRunKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<BYTE> bytes(size + sizeof(wchar_t));
  if (RegGetValueW(root, kRunKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring data(reinterpret_cast<const wchar_t*>(bytes.data()), size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return StoredValue{type, data};
}

void store_raw(DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName, type, data, size), ERROR_SUCCESS);
}

void delete_value() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName); }

class AutostartWin32Test : public ::testing::Test {
 protected:
  void SetUp() override { delete_value(); }
  void TearDown() override { delete_value(); }
  std::unique_ptr<Autostart> autostart_ = make_autostart();
};

TEST_F(AutostartWin32Test, EnableStoresTheExactPathAsPlainRegSz) {
  struct Case {
    fs::path program;   // built from UTF-8, as the rest of the agent holds text
    std::wstring wide;  // what the registry must hold
  };
  const std::vector<Case> cases = {
      {fs::path(u8"C:\\kirna\\kirna-print-agent.exe"), L"C:\\kirna\\kirna-print-agent.exe"},
      {fs::path(u8"C:\\Program Files\\Kirna POS\\kirna-print-agent.exe"),
       L"C:\\Program Files\\Kirna POS\\kirna-print-agent.exe"},
      {fs::path(u8"D:\\Toko Ñandú\\Кирна агент\\店 ✓\\kirna agent.exe"),
       L"D:\\Toko \u00d1and\u00fa\\\u041a\u0438\u0440\u043d\u0430 \u0430\u0433\u0435\u043d\u0442\\\u5e97 \u2713\\kirna "
       L"agent.exe"},
      {fs::path(u8"C:\\Users\\kasir 🧾\\kirna-print-agent.exe"),
       L"C:\\Users\\kasir \U0001F9FE\\kirna-print-agent.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.program.u8string()));
    autostart_->enable(c.program);
    const std::optional<StoredValue> stored = stored_value();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->data, c.wide);  // no quotes, no arguments
    EXPECT_EQ(autostart_->registered_path(), c.program);
  }
}

TEST_F(AutostartWin32Test, AMovedFolderRewritesTheValue) {
  const fs::path old_place = u8"C:\\kirna lama\\kirna-print-agent.exe";
  const fs::path new_place = u8"E:\\Kirna Baru\\kirna-print-agent.exe";
  autostart_->enable(old_place);
  autostart_->enable(new_place);
  EXPECT_EQ(autostart_->registered_path(), new_place);
  ASSERT_TRUE(stored_value().has_value());
  EXPECT_EQ(stored_value()->data, new_place.native());
}

TEST_F(AutostartWin32Test, DisableDeletesTheValueAndIgnoresAnAbsentOne) {
  autostart_->enable(u8"C:\\kirna\\kirna-print-agent.exe");
  autostart_->disable();
  EXPECT_FALSE(stored_value().has_value());
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  EXPECT_NO_THROW(autostart_->disable());
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
}

TEST_F(AutostartWin32Test, OnlyTheAgentsValueIsTouched) {
  const std::wstring other = L"C:\\other\\tool.exe";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"KirnaTestOther", REG_SZ, other.c_str(),
                            static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  autostart_->enable(u8"C:\\kirna\\kirna-print-agent.exe");
  autostart_->disable();
  wchar_t data[64] = {};
  DWORD size = sizeof data;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"KirnaTestOther", RRF_RT_REG_SZ, nullptr, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(data), other);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"KirnaTestOther");
}

TEST_F(AutostartWin32Test, ReadsWhatOthersStoredAsTheAgentsValue) {
  // Written by hand or by another tool: only REG_SZ names a program.
  const std::wstring expand = L"%LOCALAPPDATA%\\Kirna\\kirna-print-agent.exe";
  store_raw(REG_EXPAND_SZ, expand.c_str(), static_cast<DWORD>((expand.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  const DWORD number = 1;
  store_raw(REG_DWORD, &number, sizeof number);
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  const wchar_t multi[] = L"C:\\a.exe\0C:\\b.exe\0";
  store_raw(REG_MULTI_SZ, multi, sizeof multi);
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);

  // REG_SZ data need not end in NUL.
  const std::wstring unterminated = L"C:\\kirna\\kirna-print-agent.exe";
  store_raw(REG_SZ, unterminated.data(), static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)));
  EXPECT_EQ(autostart_->registered_path(), fs::path(unterminated));
  // An empty value is still a registration (of no program).
  store_raw(REG_SZ, L"", sizeof(wchar_t));
  EXPECT_EQ(autostart_->registered_path(), fs::path());

  // enable replaces a value of any type with the plain path.
  store_raw(REG_DWORD, &number, sizeof number);
  autostart_->enable(u8"C:\\kirna\\kirna-print-agent.exe");
  ASSERT_TRUE(stored_value().has_value());
  EXPECT_EQ(stored_value()->type, static_cast<DWORD>(REG_SZ));
}

// A stand-in for HKEY_CURRENT_USER for one test: a scratch key that this
// process sees in its place (RegOverridePredefKey). With `run_key_sddl` the
// scratch user has a Run key with that security and the agent's value in it.
class ScratchCurrentUser {
 public:
  explicit ScratchCurrentUser(const wchar_t* run_key_sddl = nullptr) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch_,
                              nullptr),
              ERROR_SUCCESS);
    if (run_key_sddl != nullptr) make_run_key(run_key_sddl);
    EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, scratch_), ERROR_SUCCESS);
  }
  ~ScratchCurrentUser() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (scratch_ != nullptr) RegCloseKey(scratch_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
  }
  ScratchCurrentUser(const ScratchCurrentUser&) = delete;
  ScratchCurrentUser& operator=(const ScratchCurrentUser&) = delete;

  static constexpr wchar_t kStoredProgram[] = L"C:\\kirna\\kirna-print-agent.exe";

 private:
  void make_run_key(const wchar_t* sddl) {
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(scratch_, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(run, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kStoredProgram),
                             sizeof kStoredProgram),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(RegSetKeySecurity(run, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(run);
  }

  HKEY scratch_ = nullptr;
};

TEST_F(AutostartWin32Test, AUserWithoutARunKeyGetsOne) {
  ScratchCurrentUser fresh_user;
  HKEY probe = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  EXPECT_NO_THROW(autostart_->disable());
  const fs::path program = u8"C:\\Kirna POS\\kirna-print-agent.exe";
  autostart_->enable(program);
  EXPECT_EQ(autostart_->registered_path(), program);
  ASSERT_TRUE(stored_value().has_value());
  EXPECT_EQ(stored_value()->data, program.native());
}

// A Run key that everyone may only read, as a locked-down profile has it.
TEST_F(AutostartWin32Test, ARunKeyWithoutWriteAccessFailsWithTheCodeAndFunction) {
  ScratchCurrentUser locked_down(L"D:P(A;;KR;;;WD)");
  EXPECT_EQ(autostart_->registered_path(), fs::path(ScratchCurrentUser::kStoredProgram));
  struct Case {
    void (*operation)(Autostart&);
    const char* failed_call;
  };
  const Case cases[] = {
      {[](Autostart& a) { a.enable(u8"C:\\baru\\kirna-print-agent.exe"); }, "RegCreateKeyEx"},
      {[](Autostart& a) { a.disable(); }, "RegOpenKeyEx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failed_call);
    try {
      c.operation(*autostart_);
      ADD_FAILURE() << "no AutostartError";
    } catch (const AutostartError& e) {
      // Wine's message texts differ from Windows': the code and the call
      // are what must match, and some message must follow.
      const std::string text = e.what();
      const std::string head = std::string("(5, '") + c.failed_call + "', '";
      EXPECT_EQ(text.rfind(head, 0), 0u) << text;
      EXPECT_GT(text.size(), head.size() + 2) << text;
    }
  }
  EXPECT_EQ(autostart_->registered_path(), fs::path(ScratchCurrentUser::kStoredProgram));
}

}  // namespace
}  // namespace kirna::platform
