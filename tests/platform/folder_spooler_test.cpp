// The folder spooler: the file layout the e2e tests and demos rely on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/spooler_folder.h"

namespace kirna::platform {
namespace {
namespace fs = std::filesystem;

// Reads in binary mode, so every byte value, NUL included, comes back unchanged.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs one full job through the raw API in the order it expects: open, start doc and page, write,
// end page and doc, then close.
void print(Spooler& s, const std::string& printer, const std::string& doc, std::string_view bytes) {
  PrinterHandle h = s.open_printer(printer);
  s.start_doc(h, doc);
  s.start_page(h);
  s.write(h, bytes);
  s.end_page(h);
  s.end_doc(h);
  s.close_printer(h);
}

class FolderSpoolerTest : public ::testing::Test {
 protected:
  static fs::path make_root() {
    std::random_device rd;
    fs::path root = fs::temp_directory_path() / ("kirna-folder-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root / "kasir");
    fs::create_directories(root / "dapur");
    return root;
  }
  ~FolderSpoolerTest() override { fs::remove_all(root_); }

  fs::path root_ = make_root();
  FolderSpooler spooler_{root_};
};

// Only visible subdirectories count, so the hidden folder and the plain file are left out. The
// order is by byte value, which puts uppercase Bar before dapur. With no .default file the default
// is empty, and the trailing newline in that file is dropped when it is read.
TEST_F(FolderSpoolerTest, SubdirectoriesArePrintersInNameOrderAndDotDefaultNamesTheDefault) {
  fs::create_directories(root_ / "Bar");
  fs::create_directories(root_ / ".hidden");
  write_all(root_ / "readme.txt", "not a printer");
  EXPECT_EQ(spooler_.enum_printers(), (std::vector<std::string>{"Bar", "dapur", "kasir"}));

  EXPECT_EQ(spooler_.default_printer(), "");
  write_all(root_ / ".default", "dapur\n");
  EXPECT_EQ(spooler_.default_printer(), "dapur");
}

TEST_F(FolderSpoolerTest, AMissingFolderFailsTheEnumeration) {
  FolderSpooler missing(root_ / "nowhere");
  EXPECT_THROW(missing.enum_printers(), SpoolerError);
  EXPECT_EQ(missing.default_printer(), "");
}

struct NameCase {
  std::string doc_name;
  std::string file_name;
};

class FolderNamingTest : public FolderSpoolerTest, public ::testing::WithParamInterface<NameCase> {};

// Each case prints under a document name and expects exactly one file: 000001, a dash, the
// sanitised name and .prn.
TEST_P(FolderNamingTest, DocumentAppearsUnderItsSanitisedName) {
  print(spooler_, "kasir", GetParam().doc_name, "bytes");
  EXPECT_EQ(files_in(root_ / "kasir"), std::vector<std::string>{GetParam().file_name});
  EXPECT_EQ(read_all(root_ / "kasir" / GetParam().file_name), "bytes");
}

// Path separators, Windows-reserved characters and control characters each become one underscore,
// while dots and non-ASCII text pass through. é is two bytes in UTF-8, so 150 of them make 300
// bytes, and the 200-byte cut keeps 100 whole characters.
INSTANTIATE_TEST_SUITE_P(
    Names, FolderNamingTest,
    ::testing::Values(NameCase{"KirnaPOS STRUK", "000001-KirnaPOS STRUK.prn"},
                      NameCase{"a/b\\c:d*e?f\"g<h>i|j", "000001-a_b_c_d_e_f_g_h_i_j.prn"},
                      // Cannot climb out of the printer's folder.
                      NameCase{"../../etc/passwd", "000001-.._.._etc_passwd.prn"},
                      NameCase{"Kirna dapur\nJOB-1\t", "000001-Kirna dapur_JOB-1_.prn"},
                      NameCase{"Struk Café ✓", "000001-Struk Café ✓.prn"},
                      NameCase{"", "000001-.prn"},
                      // 150 two-byte characters are cut to 200 bytes, never mid-character.
                      NameCase{[] { std::string s; for (int i = 0; i < 150; ++i) s += "é"; return s; }(),
                               [] { std::string s = "000001-"; for (int i = 0; i < 100; ++i) s += "é";
                                    return s + ".prn"; }()}));

// The next number is one above the highest six-digit prefix already present, 7 here, so the new
// job is 000008. The file with only two digits and notes.txt do not count.
TEST_F(FolderSpoolerTest, NumberingContinuesAfterTheFilesAlreadyThere) {
  write_all(root_ / "kasir" / "000007-old.prn", "old");
  write_all(root_ / "kasir" / "000003-older.prn", "older");
  write_all(root_ / "kasir" / "99-not-six-digits.prn", "x");
  write_all(root_ / "kasir" / "notes.txt", "x");

  print(spooler_, "kasir", "new", "new bytes");
  print(spooler_, "dapur", "new", "kitchen");

  EXPECT_EQ(read_all(root_ / "kasir" / "000008-new.prn"), "new bytes");
  EXPECT_EQ(read_all(root_ / "kasir" / "000007-old.prn"), "old");
  // Each printer counts on its own.
  EXPECT_EQ(read_all(root_ / "dapur" / "000001-new.prn"), "kitchen");
}

// All 256 byte values, plus a second write that starts with NUL, pass through unchanged. The
// second write extends the document instead of replacing it; the explicit length 5 keeps that
// leading NUL.
TEST_F(FolderSpoolerTest, EveryByteValueIsKeptAndWritesAppend) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  PrinterHandle h = spooler_.open_printer("kasir");
  spooler_.start_doc(h, "raw");
  spooler_.start_page(h);
  spooler_.write(h, all);
  spooler_.write(h, std::string_view("\0tail", 5));
  spooler_.end_page(h);
  spooler_.end_doc(h);
  spooler_.close_printer(h);
  EXPECT_EQ(read_all(root_ / "kasir" / "000001-raw.prn"), all + std::string("\0tail", 5));
}

// While a document is open, its data sits in one dot-prefixed file. Closing the printer without
// end_doc removes that file and leaves the folder empty.
TEST_F(FolderSpoolerTest, ADocumentIsInvisibleUntilItEndsAndDroppedWhenNeverEnded) {
  PrinterHandle h = spooler_.open_printer("kasir");
  spooler_.start_doc(h, "half");
  spooler_.write(h, "partial");
  auto during = files_in(root_ / "kasir");
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].front(), '.') << during[0];

  spooler_.close_printer(h);  // no end_doc
  EXPECT_EQ(files_in(root_ / "kasir"), std::vector<std::string>{});
}

TEST_F(FolderSpoolerTest, UnknownPrintersFailAtOpenPrinterWith1801) {
  fs::create_directories(root_ / ".hidden");
  write_all(root_ / "afile", "x");
  // Each name is missing, empty, a path that leaves or stays at the root, hidden, or a plain file
  // rather than a folder. All of them fail the same way at open_printer.
  for (std::string name : {"gudang", "", ".", "..", "../kasir", "kasir/..", ".hidden", "afile"}) {
    try {
      spooler_.close_printer(spooler_.open_printer(name));
      ADD_FAILURE() << "opened \"" << name << "\"";
    } catch (const SpoolerError& e) {
      EXPECT_EQ(e.code(), 1801) << name;
      EXPECT_STREQ(e.what(), "(1801, 'OpenPrinter', 'The printer name is invalid.')") << name;
    }
  }
}

// Checks that `dir` holds exactly `expected` as documents numbered 1..n.
void expect_all_kept(const fs::path& dir, std::multiset<std::string> expected) {
  // folder_sequence_of must recognise every name, so any unfinished or stray file fails the check.
  // The numbers must also be distinct with minimum 1 and maximum n, which together means 1 to n
  // with no gaps.
  std::set<long> numbers;
  std::multiset<std::string> found;
  for (const auto& name : files_in(dir)) {
    auto seq = folder_sequence_of(name);
    ASSERT_TRUE(seq) << "stray file " << name;
    numbers.insert(*seq);
    found.insert(read_all(dir / name));
  }
  EXPECT_EQ(found, expected);
  ASSERT_EQ(numbers.size(), expected.size());
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), static_cast<long>(expected.size()));
}

TEST_F(FolderSpoolerTest, ConcurrentWritersOnEightThreadsNeverShareANumber) {
  constexpr int kThreads = 8, kDocs = 25;
  std::multiset<std::string> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int d = 0; d < kDocs; ++d) expected.insert("t" + std::to_string(t) + "d" + std::to_string(d));

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        for (int d = 0; d < kDocs; ++d) {
          // Names differ between threads: a number must not be shared by
          // two documents that would not collide by name.
          print(spooler_, "kasir", "thread " + std::to_string(t), "t" + std::to_string(t) + "d" + std::to_string(d));
        }
      } catch (const std::exception& e) {
        // Failures are recorded inside the thread, because an exception escaping a std::thread
        // function would terminate the process.
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  expect_all_kept(root_ / "kasir", expected);
}

TEST_F(FolderSpoolerTest, TwoProcessesWritingAtOnceNeverShareANumber) {
  constexpr int kDocs = 60;
  // One document first, so both processes start from a folder they have
  // already read.
  print(spooler_, "kasir", "first", "first");
  // After fork, each process runs the same loop on its own copy of spooler_, so the two processes
  // share only what is on disk.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const std::string who = child == 0 ? "child" : "parent";
  int failures = 0;
  for (int d = 0; d < kDocs; ++d) {
    try {
      // Each process names its documents differently.
      print(spooler_, "kasir", who, who + std::to_string(d));
    } catch (...) {
      ++failures;
    }
  }
  // _exit ends the child without running destructors, so the child reports only through its exit
  // status and never removes the fixture's folder.
  if (child == 0) _exit(failures == 0 ? 0 : 1);

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures, 0);
  // The folder should hold first plus 60 documents from each process, numbered 1 to 121.
  std::multiset<std::string> expected{"first"};
  for (int d = 0; d < kDocs; ++d) {
    expected.insert("child" + std::to_string(d));
    expected.insert("parent" + std::to_string(d));
  }
  expect_all_kept(root_ / "kasir", expected);
}

TEST_F(FolderSpoolerTest, ASecondSpoolerOnTheSameFolderContinuesTheNumbering) {
  // What a second process sees: its own spooler object, the same folder.
  FolderSpooler other(root_);
  // Each spooler picks up from what is already on disk. c becomes 3 after spooler_ wrote 1 and 2,
  // and d becomes 4 after other wrote 3.
  print(spooler_, "kasir", "a", "1");
  print(spooler_, "kasir", "b", "2");
  print(other, "kasir", "c", "3");
  print(spooler_, "kasir", "d", "4");
  print(other, "dapur", "e", "5");
  EXPECT_EQ(files_in(root_ / "kasir"),
            (std::vector<std::string>{"000001-a.prn", "000002-b.prn", "000003-c.prn", "000004-d.prn"}));
  EXPECT_EQ(files_in(root_ / "dapur"), std::vector<std::string>{"000001-e.prn"});
}

// A file written by hand at the next expected number is left as it is, and the job moves on to the
// following free number, 3.
TEST_F(FolderSpoolerTest, ANameTakenByHandAfterTheFolderWasReadIsSkippedNotOverwritten) {
  print(spooler_, "kasir", "nota", "first");
  write_all(root_ / "kasir" / "000002-nota.prn", "by hand");
  print(spooler_, "kasir", "nota", "second");
  EXPECT_EQ(read_all(root_ / "kasir" / "000002-nota.prn"), "by hand");
  EXPECT_EQ(read_all(root_ / "kasir" / "000003-nota.prn"), "second");
}

TEST_F(FolderSpoolerTest, ADamagedCounterFileDoesNotSendNumberingBack) {
  print(spooler_, "kasir", "a", "1");
  print(spooler_, "kasir", "b", "2");
  // The counter file sits in the root, named after the printer. Garbage in it must not restart the
  // numbering, so the next job is still 000003.
  write_all(root_ / ".sequence-kasir", "garbage");
  print(spooler_, "kasir", "c", "3");
  EXPECT_EQ(read_all(root_ / "kasir" / "000003-c.prn"), "3");
}

// A number comes only from six digits (or seven, as in 1234567), a dash and a final .prn or .pdf.
// Five digits, a missing dash, a .part suffix or ten digits give none.
TEST(FolderSequence, OnlyFinishedDocumentNamesCarryANumber) {
  struct Case {
    const char* name;
    std::optional<long> sequence;
  } cases[] = {
      {"000001-a.prn", 1},      {"000042-.prn", 42},       {"1234567-big.prn", 1234567},
      {"00001-short.prn", {}},  {"000001-a.txt", {}},      {"000001a.prn", {}},
      {".abc-1.part", {}},      {"000001-a.prn.part", {}}, {"1234567890-too-long.prn", {}},
      {"000007-nota.pdf", 7},   {"000007-nota.pdf.part", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_sequence_of(c.name), c.sequence) << c.name;
}

}  // namespace
}  // namespace kirna::platform
