// Writing files whole on Windows: CreateFileW and MoveFileExW on real files,
// in folders with plain and non-ASCII names.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so CR LF pairs and embedded NUL or 0xFF bytes come back unchanged for exact
// comparison.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each test gets its own folder named from the parameter, the process id and the tick count, so
// separate runs do not share files; TearDown removes it and ignores errors.
class Win32AtomicFile : public ::testing::TestWithParam<std::wstring> {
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

TEST_P(Win32AtomicFile, WriteFileTruncatesWhatWasThere) {
  const fs::path path = dir_ / L"config.ini";
  // The first content is far longer than the second, so any bytes left over from it would show if
  // write_file did not truncate.
  write_file(path, std::string(10000, 'x'));
  write_file(path, "[DEFAULT]\r\nmode = resto\r\n");
  EXPECT_EQ(read_file(path), "[DEFAULT]\r\nmode = resto\r\n");
}

TEST_P(Win32AtomicFile, ReplaceOverAnExistingFileLeavesOnlyTheNewOne) {
  const fs::path target = dir_ / L"printers.json";
  const fs::path temp = dir_ / L"printers.json.tmp";
  write_file(target, "{\"version\": 1, \"printers\": []}");
  // The trailing NUL and 0xFF bytes check that the content moves byte for byte, not as text.
  const std::string fresh = "{\"version\": 1, \"printers\": [{\"alias\": \"dapur\"}]}" + std::string("\0\xff", 2);
  write_file(temp, fresh);
  replace_file(temp, target);
  EXPECT_EQ(read_file(target), fresh);
  EXPECT_FALSE(fs::exists(temp));
}

TEST_P(Win32AtomicFile, ReplaceCreatesAMissingTarget) {
  write_file(dir_ / L"a.tmp", "baru");
  replace_file(dir_ / L"a.tmp", dir_ / L"a");
  EXPECT_EQ(read_file(dir_ / L"a"), "baru");
}

TEST_P(Win32AtomicFile, FailedReplaceReportsAndKeepsTheTarget) {
  const fs::path target = dir_ / L"config.ini";
  write_file(target, "lama");
  // Replacing from a temp file that does not exist must throw and leave the target's old content
  // in place.
  EXPECT_THROW(replace_file(dir_ / L"missing.tmp", target), std::runtime_error);
  EXPECT_EQ(read_file(target), "lama");
}

TEST_P(Win32AtomicFile, WriteIntoAMissingFolderFails) {
  EXPECT_THROW(write_file(dir_ / L"no-such-folder" / L"config.ini", "x"), std::runtime_error);
}

// The second name mixes an accented letter, a symbol and a character outside the BMP that needs a
// UTF-16 surrogate pair; the lambda names the two instances Ascii and NonAscii.
INSTANTIATE_TEST_SUITE_P(Folders, Win32AtomicFile,
                         ::testing::Values(std::wstring(L"kirna-atomic"),
                                           std::wstring(L"Kirna Kas\u00e9 \u2615 \U0001F37A")),
                         [](const auto& info) { return info.index == 0 ? "Ascii" : "NonAscii"; });

}  // namespace
}  // namespace kirna::platform
