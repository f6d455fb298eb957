// The temporary file a downloaded note lives in for one print.
#include "pdf/temp_note_file.h"

#include <memory>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QDateTime>
#include <gtest/gtest.h>

#include "platform/new_file.h"

namespace kirna::pdf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Reads a whole file in binary mode so embedded NUL bytes survive.
std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Example: 05:06:07 plus 42 microseconds gives 20260304050607000042; adding 999958 microseconds
// reaches a full second, so the seconds become 08 and the six digits 000000.
TEST(NamaFileNota, LocalDateTimeThenSixDigitsOfMicroseconds) {
  const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7));
  // Building the instant from a local QDateTime keeps the expected digits right in any time zone.
  const auto when = system_clock::time_point(milliseconds(local.toMSecsSinceEpoch())) + microseconds(42);
  EXPECT_EQ(nama_file_nota(when), "kirna-nota-20260304050607000042.pdf");
  EXPECT_EQ(nama_file_nota(when + microseconds(999'958)), "kirna-nota-20260304050608000000.pdf");
}

class TempNoteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kirna-temp-nota-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  bool empty_dir() const { return fs::is_empty(dir_); }
  fs::path dir_;
};

TEST_F(TempNoteFileTest, HoldsTheBytesUntilItGoes) {
  fs::path path;
  {
    // Fourteen bytes with a NUL inside: the file must hold the bytes after the NUL as well.
    const TempNoteFile note(std::string("%PDF-1.7\0biner", 14), dir_);
    path = note.path();
    EXPECT_EQ(path.parent_path(), dir_);
    // Twenty digits are fourteen of date and time plus six of microseconds.
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(kirna-nota-\d{20}\.pdf)")));
    EXPECT_EQ(content(path), std::string("%PDF-1.7\0biner", 14));
    EXPECT_EQ(note.path_text(), path.string());
  }
  // Destroying the object deletes its file.
  EXPECT_FALSE(fs::exists(path));
}

// Eight threads each create 25 files at once, so names can collide within one microsecond; all 200
// paths must differ and each file must hold its own bytes.
TEST_F(TempNoteFileTest, ManyAtOnceNeverShareAFile) {
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::unique_ptr<TempNoteFile>> kept[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string bytes = "%PDF " + std::to_string(t) + "/" + std::to_string(i);
        kept[t].push_back(std::make_unique<TempNoteFile>(bytes, dir_));
        seen[t].push_back(bytes);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<fs::path> paths;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      paths.insert(kept[t][i]->path());
      EXPECT_EQ(content(kept[t][i]->path()), seen[t][i]);
    }
  }
  EXPECT_EQ(paths.size(), std::size_t{kThreads * kEach});
  // Destroying every object must leave the folder empty.
  for (auto& list : kept) list.clear();
  EXPECT_TRUE(empty_dir());
}

TEST_F(TempNoteFileTest, UnwritableDirectoryThrowsAndLeavesNothing) {
  // A folder that does not exist makes construction throw without leaving a partial file.
  EXPECT_THROW(TempNoteFile("%PDF", dir_ / "tidak-ada"), std::runtime_error);
  EXPECT_TRUE(empty_dir());
}

TEST(CreateNewFile, RefusesATakenNameAndLeavesItsContent) {
  const fs::path path = fs::temp_directory_path() / ("kirna-new-file-" + std::to_string(::getpid()));
  fs::remove(path);
  EXPECT_TRUE(platform::create_new_file(path, "pertama"));
  EXPECT_FALSE(platform::create_new_file(path, "kedua"));
  EXPECT_EQ(content(path), "pertama");
  // A newly created file is readable and writable by its owner only.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(path);
}

}  // namespace
}  // namespace kirna::pdf
