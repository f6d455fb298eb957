// The locked counter file on Windows file APIs: numbers from many threads
// never repeat, and the file's number survives for the next user.
#include "platform/sequence_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder whose name joins the process id and the tick count, so separate
// runs of this program do not share counter files. TearDown removes the folder and ignores errors,
// so a file left open cannot fail the test at cleanup.
class Win32SequenceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (L"kirna-sequence " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(Win32SequenceFile, CountsOnFromTheStoredNumberAndNeverBelowTheFloor) {
  // The name holds a character outside ASCII, so the file must be reached through the
  // wide-character path.
  const fs::path file = dir_ / L"counter \u2615";
  // The second argument is a floor. An empty file gives the floor (1), the next call gives 2, a
  // floor of 10 above the stored 2 gives 10, and then counting goes on to 11.
  EXPECT_EQ(take_next_number(file, 1), 1);
  EXPECT_EQ(take_next_number(file, 1), 2);
  EXPECT_EQ(take_next_number(file, 10), 10);
  EXPECT_EQ(take_next_number(file, 1), 11);
  // Text that does not parse as a number counts as no stored number, so the floor of 5 is
  // returned.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a number";
  EXPECT_EQ(take_next_number(file, 5), 5);
}

TEST_F(Win32SequenceFile, ThreadsNeverGetTheSameNumber) {
  const fs::path file = dir_ / L"shared";
  constexpr int kThreads = 8, kEach = 40;
  std::mutex mutex;
  std::multiset<std::int64_t> taken;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        const std::int64_t n = take_next_number(file, 1);
        // The lock guards only the shared multiset. Keeping numbers unique across threads is left
        // to take_next_number and its file lock.
        std::lock_guard lock(mutex);
        taken.insert(n);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(taken.size(), static_cast<size_t>(kThreads * kEach));
  // The distinct set is as large as the multiset only when no number was handed out twice.
  EXPECT_EQ(std::set<std::int64_t>(taken.begin(), taken.end()).size(), taken.size());
  // The largest number is 8 × 40 = 320 only when counting started at the floor of 1 and skipped
  // nothing.
  EXPECT_EQ(*taken.rbegin(), kThreads * kEach);
}

TEST_F(Win32SequenceFile, AFolderThatIsNotThereFailsWithASystemError) {
  // A missing parent folder is reported as a std::system_error; the folder is not created.
  EXPECT_THROW(take_next_number(dir_ / L"missing" / L"counter", 1), std::system_error);
}

}  // namespace
}  // namespace kirna::platform
