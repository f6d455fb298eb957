// An httplib::Stream over an accepted connection whose reads and writes end
// at a deadline the transport sets, rather than after a time per call: a
// client that trickles a header line or a body byte every few seconds is cut
// off when its request's time is up. Reads are buffered, since httplib reads
// request lines byte by byte.
//
// Thread-safety: used by the connection's own thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <httplib.h>

namespace kirna::service {

class DeadlineStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DeadlineStream(socket_t sock);

  // Reads and writes fail once `deadline` has passed; nullopt lifts the limit.
  void set_deadline(std::optional<Clock::time_point> deadline) {
    deadline_ = deadline;
    timed_out_ = false;
  }
  bool deadline_passed() const { return deadline_ && Clock::now() >= *deadline_; }
  // Whether a read or write has failed for want of time (or of a peer that
  // answers at all) since the last set_deadline.
  bool timed_out() const { return timed_out_; }
  // Waits at most `wait` for the next byte of a request (or the end of the
  // stream); true when there is something to read.
  bool wait_for_request(std::chrono::milliseconds wait);
  // Reads and drops what the peer still sends, until it closes, sends
  // nothing for `quiet`, or the deadline passes.
  void discard_input(std::chrono::milliseconds quiet);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  std::chrono::milliseconds time_left() const;

  socket_t sock_;
  std::optional<Clock::time_point> deadline_;
  bool timed_out_ = false;
  std::array<char, 4096> buffer_{};
  std::size_t buffered_begin_ = 0;
  std::size_t buffered_end_ = 0;
};

}  // namespace kirna::service
