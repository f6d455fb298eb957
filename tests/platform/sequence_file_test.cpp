// The locked counter file the folder spooler numbers documents with.
#include "platform/sequence_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace kirna::platform {
namespace {
namespace fs = std::filesystem;

class SequenceFileTest : public ::testing::Test {
 protected:
  // The folder name is built from two random_device draws, so separate runs and fixtures don't
  // share a counter file.
  static fs::path make_dir() {
    std::random_device rd;
    fs::path dir = fs::temp_directory_path() / ("kirna-sequence-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    return dir;
  }
  // Removes the folder with every counter file a test left in it.
  ~SequenceFileTest() override { fs::remove_all(dir_); }
  fs::path dir_ = make_dir();
};

// Trace: with no file the floor 1 is given, then stored 1 + 1 = 2. Floor 10 beats 3, giving 10,
// then 11 follows. The file keeps the last number handed out, followed by a newline.
TEST_F(SequenceFileTest, CountsOnFromTheStoredNumberAndNeverBelowTheFloor) {
  const fs::path file = dir_ / "counter";
  EXPECT_EQ(take_next_number(file, 1), 1);
  EXPECT_EQ(take_next_number(file, 1), 2);
  EXPECT_EQ(take_next_number(file, 10), 10);
  EXPECT_EQ(take_next_number(file, 1), 11);
  std::ifstream in(file);
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(stored.str(), "11\n");
  // Content that isn't a number counts as no stored number, so the floor 5 is handed out.
  std::ofstream(file, std::ios::trunc) << "not a number";
  EXPECT_EQ(take_next_number(file, 5), 5);
}

// After fork, parent and child each take 200 numbers from the same file. The file lock must
// serialise them: 400 distinct values, all at least 1, whose highest is 400, can only be 1 through
// 400.
TEST_F(SequenceFileTest, TwoProcessesNeverGetTheSameNumber) {
  const fs::path file = dir_ / "shared";
  const fs::path child_out = dir_ / "child";
  constexpr int kEach = 200;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  std::vector<std::int64_t> mine;
  // This loop runs in both processes.
  for (int i = 0; i < kEach; ++i) mine.push_back(take_next_number(file, 1));
  if (child == 0) {
    std::ofstream out(child_out);
    for (auto n : mine) out << n << "\n";
    out.close();  // _exit runs no destructors
    // The exit status tells the parent whether the child's numbers were fully written.
    _exit(out ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(child_out);
  for (std::int64_t n; in >> n;) mine.push_back(n);
  std::set<std::int64_t> distinct(mine.begin(), mine.end());
  EXPECT_EQ(mine.size(), 2u * kEach);
  EXPECT_EQ(distinct.size(), mine.size());
  EXPECT_EQ(*distinct.rbegin(), 2 * kEach);
}

// take_next_number must not create the missing folder; it has to throw std::system_error carrying
// ENOENT.
TEST_F(SequenceFileTest, AFolderThatIsNotThereFailsWithASystemError) {
  try {
    take_next_number(dir_ / "missing" / "counter", 1);
    FAIL() << "took a number from a file that cannot exist";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory) << e.what();
  }
}

}  // namespace
}  // namespace kirna::platform
