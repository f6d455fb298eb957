// Running an outside program with a time limit on Linux: shell scripts
// written by the tests stand in for the viewer. They are started directly
// (by their #! line), never through a shell command line.
#include "platform/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ProcessOutcome::Kind;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when `pid` no longer runs (gone, or a zombie left to init to reap).
bool process_gone(pid_t pid) {
  const std::string stat = read_all("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

class ProcessRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A blank in the folder: the program's own path must not be split.
    root_ = fs::temp_directory_path() / ("kirna process " + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path script(const std::string& name, const std::string& body) const {
    const fs::path path = root_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
  }

  fs::path root_;
};

TEST_F(ProcessRunnerTest, ExitCodeIsReported) {
  for (int code : {0, 1, 3, 255}) {
    SCOPED_TRACE(code);
    const auto outcome = run_process(script("exit.sh", "exit \"$1\"\n"), {std::to_string(code)}, 10s);
    EXPECT_EQ(outcome.kind, Kind::exited);
    EXPECT_EQ(outcome.exit_code, code);
    EXPECT_TRUE(outcome.failure.empty());
  }
}

TEST_F(ProcessRunnerTest, ProgramEndedBySignalReportsLikeAShell) {
  const auto outcome = run_process(script("abort.sh", "kill -TERM $$\n"), {}, 10s);
  EXPECT_EQ(outcome.kind, Kind::exited);
  EXPECT_EQ(outcome.exit_code, 128 + SIGTERM);
}

TEST_F(ProcessRunnerTest, ArgumentsArriveExactlyAsGiven) {
  const fs::path record = root_ / "argv.bin";
  // Each argument followed by a NUL, so blanks and line breaks stay visible.
  const fs::path program = script("record.sh", "printf '%s\\0' \"$@\" > \"$RECORD\"\n");
  ::setenv("RECORD", record.c_str(), 1);
  const std::vector<std::string> args = {
      "-print-to",       "Kasir \"Lantai 2\"", "",         "$(touch pwned)", "`touch pwned2`", "a\\b\\",
      "C:\\Program Files\\", "  two  blanks ", "'single'", "*",              "line\nbreak",    "nota ü.pdf",
      ";|&><",
  };
  const auto outcome = run_process(program, args, 10s);
  ::unsetenv("RECORD");
  ASSERT_EQ(outcome.kind, Kind::exited) << outcome.failure;
  EXPECT_EQ(outcome.exit_code, 0);

  std::string expected;
  for (const auto& argument : args) expected += argument + '\0';
  EXPECT_EQ(read_all(record), expected);
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(ProcessRunnerTest, HangingProgramIsKilledWithWhatItStartedAndReaped) {
  const fs::path helper_pid = root_ / "helper.pid";
  // A helper of its own in the background, then a wait far past the limit.
  const fs::path program =
      script("hang.sh", "sleep 60 &\necho $! > \"" + helper_pid.string() + "\"\nsleep 60\n");

  const auto started = std::chrono::steady_clock::now();
  const auto outcome = run_process(program, {}, 300ms);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(outcome.kind, Kind::timed_out);
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 20s);  // far below the script's own 60 s: it was cut off
  // Reaped: this test program has no child left, running or zombie.
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::string recorded = read_all(helper_pid);
  ASSERT_FALSE(recorded.empty()) << "the script did not get to start its helper";
  const pid_t helper = static_cast<pid_t>(std::stol(recorded));
  bool gone = false;
  for (int i = 0; i < 100 && !(gone = process_gone(helper)); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(gone) << "helper " << helper << " still runs";
}

TEST_F(ProcessRunnerTest, ProgramThatCannotStartIsReported) {
  const fs::path not_executable = root_ / "plain.txt";
  std::ofstream(not_executable) << "not a program\n";
  struct Case {
    fs::path program;
    std::string failure;
  };
  const Case cases[] = {
      {root_ / "SumatraPDF.exe", "(2, 'posix_spawn', 'No such file or directory')"},
      {not_executable, "(13, 'posix_spawn', 'Permission denied')"},
      // A bare name is not looked up in PATH.
      {"sh", "(2, 'posix_spawn', 'No such file or directory')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.string());
    const auto outcome = run_process(c.program, {"-silent"}, 10s);
    EXPECT_EQ(outcome.kind, Kind::not_started);
    EXPECT_EQ(outcome.failure, c.failure);
  }
}

TEST_F(ProcessRunnerTest, OpenDescriptorsOfThisProcessAreNotInherited) {
  // Opened without close-on-exec, as a socket of another part may be.
  const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 3);
  const fs::path record = root_ / "fd.txt";
  const fs::path program = script(
      "fd.sh", "if [ -e /proc/self/fd/$1 ]; then echo open; else echo closed; fi > \"" + record.string() + "\"\n");
  const auto outcome = run_process(program, {std::to_string(fd)}, 10s);
  ::close(fd);
  ASSERT_EQ(outcome.kind, Kind::exited) << outcome.failure;
  EXPECT_EQ(read_all(record), "closed\n");
}

TEST_F(ProcessRunnerTest, CallsFromSeveralThreadsEachGetTheirOwnChild) {
  const fs::path quick = script("quick.sh", "exit \"$1\"\n");
  const fs::path hang = script("hang.sh", "exec sleep 60\n");
  std::vector<ProcessOutcome> outcomes(4);
  std::vector<std::thread> threads;
  threads.emplace_back([&] { outcomes[0] = run_process(hang, {}, 400ms); });
  for (int i = 1; i < 4; ++i) {
    threads.emplace_back([&, i] { outcomes[i] = run_process(quick, {std::to_string(10 + i)}, 10s); });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(outcomes[0].kind, Kind::timed_out);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(outcomes[i].kind, Kind::exited) << i;
    EXPECT_EQ(outcomes[i].exit_code, 10 + i) << i;
  }
}

}  // namespace
}  // namespace kirna::platform
