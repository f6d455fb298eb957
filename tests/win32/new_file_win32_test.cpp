// Creating a file only when its name is free, on Windows: CreateFileW with
// CREATE_NEW on real files, in folders with plain and non-ASCII names.
#include "platform/new_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so the embedded NUL and 0xFF in the note compare exactly.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each test gets a folder named from the parameter, the process id and the tick count, and
// TearDown removes it ignoring errors.
class Win32NewFile : public ::testing::TestWithParam<std::wstring> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (GetParam() + L" " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_P(Win32NewFile, WritesAFreeNameAndRefusesATakenOne) {
  const fs::path path = dir_ / L"kirna-nota-20260304050607000042.pdf";
  // The explicit length of 12 keeps the bytes after the embedded NUL, which a constructor taking
  // only a char pointer would drop.
  const std::string note("%PDF-1.7\r\n\0\xff", 12);
  EXPECT_TRUE(create_new_file(path, note));
  EXPECT_EQ(read_file(path), note);
  // A taken name gives false instead of throwing, and the file's first content must stay as it
  // was.
  EXPECT_FALSE(create_new_file(path, "lain"));
  EXPECT_EQ(read_file(path), note);
}

TEST_P(Win32NewFile, MissingFolderThrowsWithThePath) {
  try {
    create_new_file(dir_ / L"tidak-ada" / L"nota.pdf", "%PDF");
    FAIL() << "no exception";
  } catch (const std::runtime_error& failure) {
    // Only the file name is searched for, so the message may spell the rest of the path in any
    // form.
    EXPECT_NE(std::string(failure.what()).find("nota.pdf"), std::string::npos) << failure.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, Win32NewFile, ::testing::Values(std::wstring(L"kirna temp"),
                                                                  std::wstring(L"kirna \u00e9t\u00e9 \u4e2d")));

}  // namespace
}  // namespace kirna::platform
