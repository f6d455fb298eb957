#include "platform/open_text_file.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/failure_text.h"

extern char** environ;

namespace kirna::platform {

namespace {

constexpr const char* kOpener = "xdg-open";

// Collects the opener's exit status so it leaves no zombie. Waiting for this
// one pid only keeps other children (and their owners' SIGCHLD handling)
// untouched.
void reap_in_background(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

bool open_text_file(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return false;

  std::string program = kOpener;
  std::string argument = std::filesystem::absolute(path, ignored).string();
  if (argument.empty()) argument = path.string();
  char* argv[] = {program.data(), argument.data(), nullptr};

  pid_t child = 0;
  const int error = ::posix_spawnp(&child, kOpener, nullptr, nullptr, argv, environ);
  if (error != 0) throw OpenTextFileError(failure_text(error, "posix_spawnp", std::strerror(error)));
  reap_in_background(child);
  return true;
}

}  // namespace kirna::platform
