#include "platform/process_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/failure_text.h"

extern char** environ;

namespace kirna::platform {

namespace {

using Clock = std::chrono::steady_clock;

ProcessOutcome not_started(int error, const char* function) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::not_started;
  outcome.failure = failure_text(error, function, std::strerror(error));
  return outcome;
}

ProcessOutcome ended(int status) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::exited;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// Owns the spawn attributes and file actions so every return path frees them.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Waits for this one child. Answers true with its status when it ended.
bool try_reap(pid_t child, int& status, int flags) {
  for (;;) {
    const pid_t got = ::waitpid(child, &status, flags);
    if (got == child) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

ProcessOutcome run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds limit) {
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program.string());
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (std::string& text : owned) argv.push_back(text.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  // Descriptors this process opened without close-on-exec (sockets of other
  // threads among them) must not live on in the child: a hanging viewer
  // would hold the agent's port.
  int error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (error != 0) return not_started(error, "posix_spawn_file_actions_addclosefrom_np");
  // Its own process group, so a timeout also ends the helpers it started.
  error = posix_spawnattr_setpgroup(&setup.attributes, 0);
  if (error == 0) error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP);
  if (error != 0) return not_started(error, "posix_spawnattr_setpgroup");

  pid_t child = 0;
  // posix_spawn, not posix_spawnp: the program is the path given, never a
  // name looked up in PATH. glibc reports a failed exec here as well.
  error = ::posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (error != 0) return not_started(error, "posix_spawn");

  // Polls this child only (no SIGCHLD handler, which would disturb other
  // code); the pause grows from 1 ms to 50 ms so short runs answer quickly.
  const auto deadline = Clock::now() + limit;
  auto pause = std::chrono::milliseconds(1);
  int status = 0;
  for (;;) {
    if (try_reap(child, status, WNOHANG)) return ended(status);
    const auto now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }

  // The group id is the child's pid, which stays ours until it is reaped.
  ::kill(-child, SIGKILL);
  try_reap(child, status, 0);
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::timed_out;
  return outcome;
}

}  // namespace kirna::platform
