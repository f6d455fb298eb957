// Child processes for end-to-end tests, started with posix_spawn.
//
// A ChildProcess owns its pid: the destructor stops it (SIGTERM, then SIGKILL
// after a grace period) and reaps it. Output goes to a file or is collected
// line by line on a reader thread; output_lines() may be called from any
// thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kirna::e2e {

using namespace std::chrono_literals;

// Changes to the inherited environment: a value sets the variable, nullopt
// removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct SpawnOptions {
  EnvChanges env;
  std::optional<std::filesystem::path> cwd;
  // Where stdout and stderr go: a file (appended), or, when empty, a pipe
  // read into output_lines().
  std::optional<std::filesystem::path> output_file;
};

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH when it has no slash); throws
  // std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, SpawnOptions options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // SIGTERM, wait up to `grace`, then SIGKILL. Returns the wait status text
  // ("exit 0", "signal 9"). Safe to call more than once.
  std::string stop(std::chrono::milliseconds grace = 10s);
  // Waits for the process to end by itself; nullopt on timeout.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // Last known wait status as text ("running" while it runs).
  std::string status_text();

  // Lines read from the pipe so far (without the line break).
  std::vector<std::string> output_lines() const;
  // Every line, once the process has closed its output (waits for that).
  std::vector<std::string> finished_output();
  // Waits until a line satisfies `match`; returns that line or nullopt.
  std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& match,
                                           std::chrono::milliseconds timeout) const;

 private:
  bool reap(bool block);
  void read_output(int fd);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable line_added_;
  std::vector<std::string> lines_;
};

struct CommandResult {
  int exit_code = -1;      // -1 when killed by a signal or timed out
  std::string output;      // stdout and stderr together
};

// Runs a command to completion; throws std::runtime_error when it cannot be
// started or does not end within `timeout`.
CommandResult run_command(const std::vector<std::string>& argv, const EnvChanges& env = {},
                          std::chrono::milliseconds timeout = 30s);

}  // namespace kirna::e2e
