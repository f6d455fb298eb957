// Running an outside program to its end with a time limit: the program is
// started directly with an argument list (never through a shell, so no
// argument is ever split or expanded), its output is not captured, and it is
// killed when it is still running after the limit.
//
// Thread safety: run_process may be called from several threads at once; each
// call owns its child and waits for that child only (by its pid or handle), so
// it installs no signal handler and leaves other children alone. On Linux the
// caller must not reap children it did not start (no waitpid(-1) or SIGCHLD
// set to SIG_IGN elsewhere in the process), or the exit status is lost.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kirna::platform {

struct ProcessOutcome {
  enum class Kind {
    exited,       // ended on its own within the limit; exit_code holds its code
    timed_out,    // still running at the limit; it was killed and reaped
    not_started,  // could not be started; failure tells why
  };
  Kind kind = Kind::not_started;
  // The program's exit code (Windows: the DWORD value, never negative). On
  // Linux a program ended by a signal reports 128 + the signal's number, as
  // shells do.
  std::int64_t exit_code = 0;
  // For not_started: the failure text of the system call that failed.
  std::string failure;
};

// Starts `program` (a path, not looked up in PATH) with `args` as its
// arguments after the program name, waits up to `limit` for it to end, and
// kills it when the limit passes. Blocks the calling thread for at most about
// `limit`. On Windows the program gets no console window.
ProcessOutcome run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds limit);

}  // namespace kirna::platform
