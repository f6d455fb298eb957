// The folder spooler on Windows file APIs: printer folders and document
// names outside ASCII, the characters Windows forbids in file names, and
// numbering that never overwrites.
#include "platform/spooler_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

// The UTF-8 bytes go through std::u8string so that the path is converted from UTF-8 and not from
// the ANSI code page.
fs::path from_utf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// This is the reverse of from_utf8, and it gives UTF-8 bytes for comparison with the test's
// literals.
std::string to_utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Both printer names are stored as UTF-8 bytes, each with a character beyond ASCII.
const std::string kDapur = "Dapur \xe2\x98\x95";  // "Dapur ☕"
const std::string kKasir = "Kasir Caf\xc3\xa9";    // "Kasir Café"

class Win32FolderSpooler : public ::testing::Test {
 protected:
  // SetUp creates two printer folders under a root named like the one in Win32SequenceFile. The
  // `.default` file in the root names Kasir as the default printer.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            (L"kirna-folder " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()));
    fs::create_directories(root_ / from_utf8(kDapur));
    fs::create_directories(root_ / from_utf8(kKasir));
    std::ofstream(root_ / ".default", std::ios::binary) << kKasir;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // This runs one whole job in the order the spooler expects: open, start_doc, start_page, write,
  // end_page, end_doc, close.
  void print(FolderSpooler& spooler, const std::string& printer, const std::string& doc, const std::string& bytes) {
    PrinterHandle h = spooler.open_printer(printer);
    spooler.start_doc(h, doc);
    spooler.start_page(h);
    spooler.write(h, bytes);
    spooler.end_page(h);
    spooler.end_doc(h);
    spooler.close_printer(h);
  }

  // The file names are sorted, so documents appear in the order of their six-digit number prefix.
  std::vector<std::string> documents(const std::string& printer) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / from_utf8(printer))) {
      names.push_back(to_utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

TEST_F(Win32FolderSpooler, ListsNonAsciiPrinterFoldersAndTheDefault) {
  FolderSpooler spooler(root_);
  // The printer folders are listed in sorted order, and the default is read from the `.default`
  // file.
  EXPECT_EQ(spooler.enum_printers(), (std::vector<std::string>{kDapur, kKasir}));
  EXPECT_EQ(spooler.default_printer(), kKasir);
}

TEST_F(Win32FolderSpooler, DocumentAppearsWholeUnderASafeWindowsName) {
  FolderSpooler spooler(root_);
  std::string bytes;
  // All 256 byte values are sent so that any text-mode translation of the document would show.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  print(spooler, kDapur, "Kirna tiket a/b\\c:d*e?f\"g<h>i|j \xe2\x98\x95", bytes);
  print(spooler, kDapur, "Kirna tiket", "\x1b@");
  const std::vector<std::string> names = documents(kDapur);
  ASSERT_EQ(names, (std::vector<std::string>{"000001-Kirna tiket a_b_c_d_e_f_g_h_i_j \xe2\x98\x95.prn",
                                             "000002-Kirna tiket.prn"}));
  EXPECT_TRUE(read_file(root_ / from_utf8(kDapur) / from_utf8(names[0])) == bytes);
}

TEST_F(Win32FolderSpooler, ThreadsNeverOverwriteEachOther) {
  FolderSpooler spooler(root_);
  constexpr int kThreads = 6;
  constexpr int kDocs = 5;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value so that each thread keeps its own index.
    threads.emplace_back([&, t] {
      // Names differ between threads: numbers must still never repeat.
      for (int d = 0; d < kDocs; ++d) {
        print(spooler, kKasir, "Kirna " + std::to_string(t), std::to_string(t * kDocs + d));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> contents;
  for (const auto& name : documents(kKasir)) contents.insert(read_file(root_ / from_utf8(kKasir) / from_utf8(name)));
  // The file count, the distinct contents and the distinct number prefixes must each equal 30. A
  // document written over another would lower the last two.
  EXPECT_EQ(documents(kKasir).size(), static_cast<size_t>(kThreads * kDocs));
  EXPECT_EQ(contents.size(), static_cast<size_t>(kThreads * kDocs));
  std::set<std::string> numbers;
  for (const auto& name : documents(kKasir)) numbers.insert(name.substr(0, 6));
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kThreads * kDocs));
}

TEST_F(Win32FolderSpooler, ASecondSpoolerOnTheSameFolderContinuesTheNumbering) {
  // A file already numbered 41 makes numbering go on from the highest number in the folder. The
  // two spoolers share that numbering, so their jobs get 42, 43 and 44 in print order.
  std::ofstream(root_ / from_utf8(kKasir) / "000041-old.prn", std::ios::binary) << "old";
  FolderSpooler first(root_);
  FolderSpooler second(root_);
  print(first, kKasir, "a", "1");
  print(second, kKasir, "b", "2");
  print(first, kKasir, "c", "3");
  EXPECT_EQ(documents(kKasir),
            (std::vector<std::string>{"000041-old.prn", "000042-a.prn", "000043-b.prn", "000044-c.prn"}));
}

// The folder spooler reports an unknown printer like the Win32 one does, with code 1801 from
// OpenPrinter.
TEST_F(Win32FolderSpooler, UnknownPrinterFailsAtOpenPrinterWith1801) {
  FolderSpooler spooler(root_);
  try {
    spooler.open_printer("Bar");
    FAIL() << "open_printer succeeded";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.code(), 1801);
    EXPECT_EQ(e.function(), "OpenPrinter");
  }
}

}  // namespace
}  // namespace kirna::platform
