/*
 * Starts child processes with posix_spawnp and tracks them until they are reaped. ChildProcess
 * builds the child's environment from this process's environment plus EnvChanges, and gives the
 * child /dev/null as stdin. It sends stdout and stderr either to an appended file or to a pipe,
 * which a reader thread splits into lines kept under a mutex. Exit is detected through reap, which
 * polls waitpid and caches the wait status; stop sends SIGTERM and then SIGKILL after the grace
 * period. run_command runs a command to its end and collects its exit code and output.
 */
#include "e2e/harness/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "e2e/harness/wait.h"

extern char** environ;

namespace kirna::e2e {
namespace {

std::vector<std::string> merged_environment(const EnvChanges& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    // Entries without '=' are skipped; for a repeated name the later entry wins.
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : changes) {
    // A change with a value sets or replaces the variable; one without a value removes it if it is
    // present.
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  std::vector<std::string> out;
  out.reserve(env.size());
  // The result is sorted by name, because std::map orders its keys.
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The pointers point into strings, so strings must outlive the result and must not be resized. The
// trailing nullptr ends the list as posix_spawn expects.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Owns the posix_spawn file actions so every path frees them.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, SpawnOptions options) {
  if (argv.empty()) throw std::invalid_argument("ChildProcess: empty command");
  // argv is copied because c_strings needs mutable buffers.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = merged_environment(options.env);
  auto c_args = c_strings(args);
  auto c_env = c_strings(env);

  FileActions fa;
  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.output_file) {
    posix_spawn_file_actions_addopen(&fa.actions, 1, options.output_file->c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in order, so descriptor 1 is already the opened file when it is duplicated
    // onto 2.
    posix_spawn_file_actions_adddup2(&fa.actions, 1, 2);
  } else {
    // O_CLOEXEC keeps both ends out of other children. The dup2 actions copy the write end onto 1
    // and 2 without that flag, so the child still writes to it.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_adddup2(&fa.actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa.actions, pipe_fds[1], 2);
  }
  if (options.cwd) posix_spawn_file_actions_addchdir_np(&fa.actions, options.cwd->c_str());
  // Sockets and files the test holds must not live on in daemons it starts.
  posix_spawn_file_actions_addclosefrom_np(&fa.actions, 3);

  // A fresh signal mask and default handlers, whatever the test runner set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int rc = posix_spawnp(&pid_, args[0].c_str(), &fa.actions, &attr, c_args.data(), c_env.data());
  posix_spawnattr_destroy(&attr);
  // The parent's copy of the write end is closed so that, once every holder in the child has
  // exited, read sees end of file and the reader thread finishes.
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (rc != 0) {
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  }
  if (pipe_fds[0] >= 0) {
    int fd = pipe_fds[0];
    reader_ = std::thread([this, fd] { read_output(fd); });
  }
}

ChildProcess::~ChildProcess() {
  stop();
  if (reader_.joinable()) reader_.join();
}

void ChildProcess::read_output(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    // Each complete line is moved out and any partial line stays in pending. For example, reading
    // a, newline, b adds the line "a" and keeps "b" for the next read.
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::lock_guard lock(mutex_);
      lines_.push_back(pending.substr(start, nl - start));
      line_added_.notify_all();
    }
    pending.erase(0, start);
  }
  // Text after the last newline is still kept as a final line when the pipe closes.
  if (!pending.empty()) {
    std::lock_guard lock(mutex_);
    lines_.push_back(pending);
    line_added_.notify_all();
  }
  close(fd);
}

bool ChildProcess::reap(bool block) {
  // A child that is already reaped, or was never started, counts as exited, so a pid is never
  // waited on twice.
  if (reaped_ || pid_ < 0) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // ECHILD means there is no such child to wait for, which is treated as exited; status then stays
  // 0 and is described as exit 0.
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    reaped_ = true;
    wait_status_ = status;
    return true;
  }
  return false;
}

bool ChildProcess::running() { return !reap(false); }

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  // Polls every 5 ms with non-blocking reaps. Returns the raw wait status, or nullopt when the
  // child is still running after timeout.
  if (!poll_until([this] { return reap(false); }, timeout, 5ms)) return std::nullopt;
  return wait_status_;
}

std::string ChildProcess::stop(std::chrono::milliseconds grace) {
  if (!running()) return status_text();
  kill(pid_, SIGTERM);
  // A child that outlasts the grace period after SIGTERM gets SIGKILL, and a blocking reap then
  // waits for it.
  if (!wait_exit(grace)) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  return status_text();
}

std::string ChildProcess::status_text() {
  if (!reap(false)) return "running";
  return describe(wait_status_);
}

std::vector<std::string> ChildProcess::finished_output() {
  // Joining first puts every line the child wrote into lines_. The join returns only once all
  // write ends of the pipe are closed, so call this after the child has ended.
  if (reader_.joinable()) reader_.join();
  return output_lines();
}

std::vector<std::string> ChildProcess::output_lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::optional<std::string> ChildProcess::wait_for_line(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // checked persists across wake-ups, so each line is tested once. The predicate also runs before
  // the first wait, so a line already present is found at once.
  size_t checked = 0;
  std::optional<std::string> found;
  line_added_.wait_for(lock, timeout, [&] {
    for (; checked < lines_.size(); ++checked) {
      if (match(lines_[checked])) {
        found = lines_[checked];
        return true;
      }
    }
    return false;
  });
  return found;
}

CommandResult run_command(const std::vector<std::string>& argv, const EnvChanges& env,
                          std::chrono::milliseconds timeout) {
  CommandResult result;
  {
    ChildProcess child(argv, SpawnOptions{env, std::nullopt, std::nullopt});
    auto status = child.wait_exit(timeout);
    if (!status) {
      child.stop(1s);
      throw std::runtime_error("command did not end in time: " + argv[0]);
    }
    // A child ended by a signal gets exit code -1, because WEXITSTATUS is only meaningful after a
    // normal exit.
    result.exit_code = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    // Output is collected only after the exit, and each line gets a newline back, so output whose
    // last line had none gains one.
    for (const auto& line : child.finished_output()) result.output += line + "\n";
  }
  return result;
}

}  // namespace kirna::e2e
