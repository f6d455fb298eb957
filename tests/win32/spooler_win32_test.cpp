// Win32Spooler under Wine, whose winspool hands RAW jobs to the private
// cupsd that scripts/wine-test starts. That script names the queues, the
// default queue and the directory where the queues' backend stores each job.
#include "platform/spooler_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

// An unset variable comes back as an empty string.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Empty text yields no parts, so an unset KIRNA_WINE_QUEUES leaves queues_ empty and SetUp fails.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The bytes 0 through 255 in order, used so that any change to a byte in transit would show.
std::string all_byte_values() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// A title no other job of this run carries, so each test finds its own job.
std::string unique_title(const std::string& base) {
  // The counter is atomic, so titles stay distinct even when threads ask for them at once.
  static std::atomic<int> counter{0};
  return base + " " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// The fixture reads the queue list, the default queue and the capture directory from the
// environment. A failed ASSERT in SetUp stops the test before its body runs.
class WineCups : public ::testing::Test {
 protected:
  void SetUp() override {
    queues_ = split(env("KIRNA_WINE_QUEUES"), ',');
    default_queue_ = env("KIRNA_WINE_DEFAULT");
    const std::string capture = env("KIRNA_WINE_CAPTURE_DIR");
    ASSERT_TRUE(!queues_.empty() && !default_queue_.empty() && !capture.empty())
        << "KIRNA_WINE_QUEUES, KIRNA_WINE_DEFAULT and KIRNA_WINE_CAPTURE_DIR are unset: run scripts/wine-test";
    // Wine shows the Unix root as drive Z:.
    capture_ = fs::path("Z:" + capture).make_preferred();
    ASSERT_TRUE(fs::is_directory(capture_)) << capture_.string();
  }

  // The bytes of the job titled `title` once its backend has stored them.
  std::optional<std::string> wait_for_job(const std::string& title) {
    // The folder is polled every 50 ms for up to 30 seconds. After that, nullopt means that no job
    // with this title arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(capture_)) {
        // A job matches when its .title file holds exactly the title. Its bytes are in the .prn
        // file of the same name, and until that file exists, polling goes on.
        if (entry.path().extension() != ".title" || read_file(entry.path()) != title) continue;
        const fs::path bytes = fs::path(entry.path()).replace_extension(".prn");
        if (fs::exists(bytes)) return read_file(bytes);
      }
      Sleep(50);
    }
    return std::nullopt;
  }

  void print(const std::string& queue, const std::string& title, const std::string& bytes) {
    PrinterHandle h = spooler_.open_printer(queue);
    spooler_.start_doc(h, title);
    spooler_.start_page(h);
    spooler_.write(h, bytes);
    spooler_.end_page(h);
    spooler_.end_doc(h);
    spooler_.close_printer(h);
  }

  // One spooler object serves every print call of a test, including those made from several
  // threads at once.
  Win32Spooler spooler_;
  std::vector<std::string> queues_;
  std::string default_queue_;
  fs::path capture_;
};

// Other printers may be listed as well, so the check is only that each configured queue is
// present.
TEST_F(WineCups, EnumerationListsEveryQueueAndTheDefault) {
  const std::vector<std::string> names = spooler_.enum_printers();
  for (const auto& queue : queues_) {
    EXPECT_NE(std::find(names.begin(), names.end(), queue), names.end()) << queue;
  }
  EXPECT_EQ(spooler_.default_printer(), default_queue_);
}

struct RawCase {
  const char* label;
  std::string title;
  std::string bytes;
};

// gtest uses PrintTo to show a parameter, so a failure names the case by its label.
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.label; }

// The fixture's Wine setup is combined with the RawCase parameter.
class RawDocument : public WineCups, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawDocument, ArrivesByteForByteUnderItsTitle) {
  const std::string title = unique_title(GetParam().title);
  for (const auto& queue : queues_) {
    SCOPED_TRACE(queue);
    // Adding the queue name to the title gives each queue's copy of the job its own title to wait
    // for.
    const std::string queue_title = title + " " + queue;
    ASSERT_NO_THROW(print(queue, queue_title, GetParam().bytes));
    const std::optional<std::string> arrived = wait_for_job(queue_title);
    ASSERT_TRUE(arrived.has_value()) << "no job titled " << queue_title;
    EXPECT_TRUE(*arrived == GetParam().bytes) << "arrived " << arrived->size() << " bytes, sent "
                                              << GetParam().bytes.size();
  }
}

// 4096 copies of the 256 values fill exactly 1 MiB (1 << 20 is a multiple of 256), and a short
// tail follows. The literal is split after \x1b because 'd' is a hex digit and would otherwise
// join the escape.
std::string megabyte_of_patterns() {
  std::string bytes;
  while (bytes.size() < (1u << 20)) bytes += all_byte_values();
  bytes += "\x1b" "d\x03\x1dV\x00";  // feed and cut after an odd tail
  return bytes;
}

// The test names come from the labels, for example
// Win32Spooler/RawDocument.ArrivesByteForByteUnderItsTitle/EveryByteValue.
INSTANTIATE_TEST_SUITE_P(
    Win32Spooler, RawDocument,
    ::testing::Values(RawCase{"EveryByteValue", "Kirna test", all_byte_values()},
                      RawCase{"OneMegabyteInOneWrite", "KirnaPOS STRUK", megabyte_of_patterns()},
                      RawCase{"NonAsciiTitle", "Kirna dapur \xe2\x98\x95 caf\xc3\xa9", "\x1b@Kopi\n"}),
    [](const auto& info) { return info.param.label; });

TEST_F(WineCups, ThreadsSpoolingAtOnceEachGetTheirOwnDocument) {
  constexpr int kThreads = 4;
  constexpr int kJobsEach = 3;
  // All 12 titles are made before the threads start, so the main thread knows each title it must
  // wait for.
  std::vector<std::string> titles(kThreads * kJobsEach);
  for (auto& t : titles) t = unique_title("Kirna thread");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread sends its three jobs to one queue, chosen by its index modulo the number of
    // queues. Every job body begins with its own title, so jobs that swapped bytes would fail the
    // later comparison.
    threads.emplace_back([&, t] {
      for (int j = 0; j < kJobsEach; ++j) {
        const std::string& title = titles[t * kJobsEach + j];
        try {
          print(queues_[t % queues_.size()], title, title + all_byte_values());
        } catch (const SpoolerError&) {
          // Errors are counted and not asserted here, because an ASSERT inside a worker thread
          // would not stop the test.
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(failures.load(), 0);
  for (const auto& title : titles) {
    const std::optional<std::string> arrived = wait_for_job(title);
    ASSERT_TRUE(arrived.has_value()) << title;
    EXPECT_TRUE(*arrived == title + all_byte_values()) << title;
  }
}

struct OpenFailure {
  const char* label;
  std::string name;
  long code;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.label; }

// There is no WineCups fixture here, so these cases do not need the Wine environment variables.
class OpenPrinterFails : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenPrinterFails, WithTheWindowsCode) {
  Win32Spooler spooler;
  try {
    spooler.open_printer(GetParam().name);
    FAIL() << "open_printer succeeded";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.code(), GetParam().code);
    EXPECT_EQ(e.function(), "OpenPrinter");
    EXPECT_FALSE(e.message().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Win32Spooler, OpenPrinterFails,
    ::testing::Values(OpenFailure{"UnknownName", "kirna_no_such_printer", 1801},
                      OpenFailure{"EmptyName", "", 1801},
                      // Only the part before the NUL would reach the spooler.
                      OpenFailure{"NameWithNul", std::string("kirna_win_struk\0x", 17), 1801},
                      OpenFailure{"NotUtf8", "dapur\xff", 1113}),
    [](const auto& info) { return info.param.label; });

TEST(Win32Spooler, DocumentNameThatIsNotUtf8FailsAtStartDocPrinter) {
  Win32Spooler spooler;
  try {
    // A default PrinterHandle is enough here, because the name is refused with 1113 before any
    // handle is used.
    spooler.start_doc(PrinterHandle{}, "Kirna \xc3");
    FAIL() << "start_doc succeeded";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.function(), "StartDocPrinter");
    EXPECT_EQ(e.code(), 1113);
  }
}

// Every step reports the Windows function it stands for.
TEST(Win32Spooler, StepsOnNoHandleFailNamingTheirFunction) {
  Win32Spooler spooler;
  // A default-constructed handle stands for no printer at all.
  const PrinterHandle none{};
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"StartDocPrinter", [&] { spooler.start_doc(none, "Kirna"); }},
      {"StartPagePrinter", [&] { spooler.start_page(none); }},
      {"WritePrinter", [&] { spooler.write(none, "\x1b@"); }},
      {"EndPagePrinter", [&] { spooler.end_page(none); }},
      {"EndDocPrinter", [&] { spooler.end_doc(none); }},
      {"ClosePrinter", [&] { spooler.close_printer(none); }},
  };
  // Each step must throw, naming its own Windows function and giving ERROR_INVALID_HANDLE.
  for (const auto& [function, step] : steps) {
    try {
      step();
      ADD_FAILURE() << function << " succeeded";
    } catch (const SpoolerError& e) {
      EXPECT_EQ(e.function(), function);
      EXPECT_EQ(e.code(), ERROR_INVALID_HANDLE) << function;
    }
  }
}

TEST(SystemMessage, KnownCodesHaveTextWithoutTheTrailingLineBreak) {
  // These are common system codes whose text is known to exist. The text must be real system text,
  // not the fallback, and must have trailing CR, LF and space trimmed.
  for (unsigned long code : {5ul, 6ul, 21ul, 1801ul}) {
    const std::string text = win32::system_message(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE(text, "Windows error " + std::to_string(code));
    EXPECT_TRUE(text.back() != '\n' && text.back() != '\r' && text.back() != ' ') << code << ": [" << text << "]";
  }
}

TEST(SystemMessage, CodesWithoutSystemTextGetTheFallback) {
  // Bit 29 marks application-defined codes, for which no system text exists.
  for (unsigned long code : {0x2000ABCDul, 0x20000001ul}) {
    // The fallback shows the code in decimal; for example 0x20000001 gives "Windows error
    // 536870913".
    EXPECT_EQ(win32::system_message(code), "Windows error " + std::to_string(code));
  }
}

struct Utf8Case {
  const char* label;
  std::string utf8;
  // The expected length of the text in UTF-16 code units after to_wide.
  size_t utf16_units;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.label; }

class Utf8RoundTrip : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTrip, KeepsEveryCharacter) {
  // The second argument names the function that any conversion error would report.
  const std::wstring wide = win32::to_wide(GetParam().utf8, "OpenPrinter");
  EXPECT_EQ(wide.size(), GetParam().utf16_units);
  EXPECT_EQ(win32::to_utf8(wide), GetParam().utf8);
}

// The expected unit counts: "Dapur café" is 11 bytes but 10 units, "Kopi ☕" is 6 units, and "Bar
// 🍺" is 4 units plus a surrogate pair, so 6.
INSTANTIATE_TEST_SUITE_P(Win32Spooler, Utf8RoundTrip,
                         ::testing::Values(Utf8Case{"Empty", "", 0}, Utf8Case{"Ascii", "EPSON TM-T82", 12},
                                           Utf8Case{"Latin", "Dapur caf\xc3\xa9", 10},
                                           Utf8Case{"Bmp", "Kopi \xe2\x98\x95", 6},
                                           // A character beyond the BMP is a surrogate pair.
                                           Utf8Case{"Astral", "Bar \xf0\x9f\x8d\xba", 6}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace kirna::platform
