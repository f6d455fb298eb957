#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace kirna::platform {

namespace {
[[noreturn]] void fail(int err, const std::filesystem::path& path) {
  throw std::system_error(err, std::generic_category(), path.string());
}
}  // namespace

void write_file(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
  const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail(errno, path);
  // open() applies the mode only to a file it creates; a file left behind by
  // an earlier run keeps its own, so it is narrowed before any byte is written.
  if (access == FileAccess::owner_only && ::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    fail(err, path);
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      fail(err, path);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    fail(err, path);
  }
  if (::close(fd) != 0) fail(errno, path);
}

void restrict_to_owner(const std::filesystem::path& path) noexcept {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path.c_str(), st.st_mode & 0700);
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) fail(errno, to);
}

}  // namespace kirna::platform
