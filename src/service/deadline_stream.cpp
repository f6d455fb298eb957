/*
 * Implements the deadline-bound stream. Each wait takes time_left() as its timeout, so every read
 * or write shares one deadline instead of a time per call. Reads go through a 4096-byte buffer
 * that the indices buffered_begin_ and buffered_end_ track. A failure for want of time sets
 * timed_out_, which the transport reads after a failed parse or send.
 */
#include "service/deadline_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/connection_socket.h"

namespace kirna::service {

namespace {
// Without a deadline a wait still ends now and then; nothing here waits
// without one except a reply being written by a handler that has no limit.
constexpr std::chrono::milliseconds kNoDeadlineWait{60000};
}  // namespace

DeadlineStream::DeadlineStream(socket_t sock) : sock_(sock) {}

std::chrono::milliseconds DeadlineStream::time_left() const {
  // With no deadline, each single wait is capped at a minute rather than blocking forever.
  if (!deadline_) return kNoDeadlineWait;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
  // A passed deadline gives zero, so a wait becomes a poll rather than a negative timeout.
  return std::max(left, std::chrono::milliseconds(0));
}

bool DeadlineStream::wait_for_request(std::chrono::milliseconds wait) {
  // Bytes already buffered, such as a pipelined next request, count as a request that has arrived.
  if (buffered_begin_ < buffered_end_) return true;
  return platform::wait_readable(sock_, wait) == platform::WaitResult::ready;
}

void DeadlineStream::discard_input(std::chrono::milliseconds quiet) {
  // The buffered bytes are dropped as well; the loop ends on the deadline, on `quiet` without
  // data, or on a receive of zero (closed) or less (error).
  buffered_begin_ = buffered_end_ = 0;
  while (time_left().count() > 0 &&
         platform::wait_readable(sock_, std::min(time_left(), quiet)) == platform::WaitResult::ready &&
         platform::receive_some(sock_, buffer_.data(), buffer_.size()) > 0) {
  }
}

bool DeadlineStream::is_readable() const {
  return buffered_begin_ < buffered_end_ || platform::wait_readable(sock_, time_left()) == platform::WaitResult::ready;
}

bool DeadlineStream::is_writable() const {
  return platform::wait_writable(sock_, time_left()) == platform::WaitResult::ready;
}

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (buffered_begin_ == buffered_end_) {
    // Fails when the deadline has passed, or when nothing arrives before it.
    if (deadline_passed() || !is_readable()) {
      timed_out_ = true;
      return -1;
    }
    // A read at least as large as the buffer goes straight into the caller's memory; the buffer is
    // empty at this point.
    if (size >= buffer_.size()) return static_cast<ssize_t>(platform::receive_some(sock_, ptr, size));
    const auto n = platform::receive_some(sock_, buffer_.data(), buffer_.size());
    // End of stream or an error is returned as is, leaving the buffer empty.
    if (n <= 0) return static_cast<ssize_t>(n);
    buffered_begin_ = 0;
    buffered_end_ = static_cast<std::size_t>(n);
  }
  // May return fewer bytes than asked, as a socket read can.
  const std::size_t n = std::min(size, buffered_end_ - buffered_begin_);
  std::memcpy(ptr, buffer_.data() + buffered_begin_, n);
  buffered_begin_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  if (deadline_passed() || !is_writable()) {
    timed_out_ = true;
    return -1;
  }
  return static_cast<ssize_t>(platform::send_some(sock_, ptr, size));
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  platform::peer_address(sock_, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  platform::local_address(sock_, ip, port);
}

}  // namespace kirna::service
