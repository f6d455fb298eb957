#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

#include "platform/sequence_file.h"

namespace kirna::platform {

namespace {

[[noreturn]] void fail(int err, const std::filesystem::path& file) {
  throw std::system_error(err, std::generic_category(), file.string());
}

// Closing the descriptor also drops the lock.
struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

}  // namespace

std::int64_t take_next_number(const std::filesystem::path& file, std::int64_t at_least) {
  Descriptor d{::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
  if (d.fd < 0) fail(errno, file);
  while (::flock(d.fd, LOCK_EX) != 0) {
    if (errno != EINTR) fail(errno, file);
  }

  char text[32];
  ssize_t got;
  while ((got = ::pread(d.fd, text, sizeof text, 0)) < 0) {
    if (errno != EINTR) fail(errno, file);
  }
  std::int64_t last = 0;
  std::from_chars(text, text + got, last);  // not a number: starts again from at_least
  const std::int64_t next = std::max(last + 1, at_least);

  const std::string stored = std::to_string(next) + "\n";
  // A longer number never gets shorter, so writing over the old one from the
  // start leaves no stale digits behind.
  if (::pwrite(d.fd, stored.data(), stored.size(), 0) != static_cast<ssize_t>(stored.size())) fail(errno, file);
  return next;
}

}  // namespace kirna::platform
