/*
 * Creates the file with O_EXCL, so a name that already exists fails with EEXIST and false is
 * returned. Short writes are continued and interrupted ones retried. On a write or close error the
 * file is unlinked and the first error is thrown, labelled with the path.
 */
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/new_file.h"

namespace kirna::platform {

bool create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category(), path.string());
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  int err = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // A close failure is reported only when no write error came first.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    throw std::system_error(err, std::generic_category(), path.string());
  }
  return true;
}

}  // namespace kirna::platform
