// Opening config.ini for hand editing on Linux: the desktop's opener gets the
// file's path as its one argument, untouched by any shell, and is not waited
// for; a missing file starts nothing.
#include "platform/open_text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A private PATH whose only xdg-open records each argument on its own line
// (and how many it got) into `record`, and can be told to linger first.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kirna-open-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    record_ = root_ / "record.txt";
    const fs::path opener = root_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n"
                             "[ -n \"$FAKE_OPENER_LINGER\" ] && sleep \"$FAKE_OPENER_LINGER\"\n"
                             "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                          << (root_ / "record.tmp").string() << "\"\n"
                          << "mv \"" << (root_ / "record.tmp").string() << "\" \"" << record_.string() << "\"\n";
    ::chmod(opener.c_str(), 0755);
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    // The fake comes first; the system's folders keep sh, sleep and mv.
    ::setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    if (old_path_) ::setenv("PATH", old_path_->c_str(), 1);
    ::unsetenv("FAKE_OPENER_LINGER");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The record, once the opener has written it (bounded wait).
  std::optional<std::string> wait_for_record() const {
    for (int i = 0; i < 200; ++i) {
      if (fs::exists(record_)) return read_all(record_);
      std::this_thread::sleep_for(25ms);
    }
    return std::nullopt;
  }

  fs::path root_;
  fs::path record_;
  std::optional<std::string> old_path_;
};

TEST_F(FakeOpener, PathReachesTheOpenerAsOneArgumentWithoutShellMeaning) {
  // Blanks, quotes, a dollar sign and a command substitution stay literal.
  const fs::path folder = root_ / "Kirna Agent $(touch pwned) 'x' \"y\"";
  fs::create_directories(folder);
  const fs::path config = folder / "config.ini";
  std::ofstream(config) << "[DEFAULT]\n";

  ASSERT_TRUE(open_text_file(config));
  const auto record = wait_for_record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(*record, "1\n" + config.string() + "\n");
  EXPECT_FALSE(fs::exists(folder / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(FakeOpener, RelativePathIsHandedOverInFull) {
  const fs::path config = root_ / "config.ini";
  std::ofstream(config) << "[DEFAULT]\n";
  const fs::path here = fs::current_path();
  fs::current_path(root_);
  const bool started = open_text_file("config.ini");
  fs::current_path(here);
  ASSERT_TRUE(started);
  const auto record = wait_for_record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(*record, "1\n" + config.string() + "\n");
}

TEST_F(FakeOpener, MissingFileStartsNothing) {
  EXPECT_FALSE(open_text_file(root_ / "config.ini"));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(FakeOpener, OpenerIsNotWaitedForAndLeavesNoZombie) {
  const fs::path config = root_ / "config.ini";
  std::ofstream(config) << "[DEFAULT]\n";
  ::setenv("FAKE_OPENER_LINGER", "1", 1);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(open_text_file(config));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 800ms);
  ASSERT_TRUE(wait_for_record().has_value());

  // Once the opener has ended, no child of this process is left unreaped.
  bool zombie = true;
  for (int i = 0; i < 100 && zombie; ++i) {
    std::this_thread::sleep_for(25ms);
    zombie = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const fs::path stat = entry.path() / "stat";
      std::ifstream in(stat);
      std::string pid, name, state, parent;
      if (!(in >> pid >> name >> state >> parent)) continue;
      if (parent == std::to_string(::getpid()) && state == "Z") zombie = true;
    }
  }
  EXPECT_FALSE(zombie);
}

TEST_F(FakeOpener, NoOpenerOnPathIsAFailureText) {
  const fs::path config = root_ / "config.ini";
  std::ofstream(config) << "[DEFAULT]\n";
  fs::remove(root_ / "bin" / "xdg-open");
  ::setenv("PATH", (root_ / "bin").c_str(), 1);
  try {
    open_text_file(config);
    FAIL() << "expected OpenTextFileError";
  } catch (const OpenTextFileError& failure) {
    EXPECT_NE(std::string(failure.what()).find("posix_spawnp"), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace kirna::platform
