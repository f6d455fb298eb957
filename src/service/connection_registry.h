// Keeps count of the connections an HTTP server serves and bounds them. At
// the cap, the connection that has waited longest outside a handler (idle
// between requests, or still sending its request) is shut down to make room,
// so a flood of idle connections cannot lock out a new client; a connection
// inside a handler (a print waiting at the spooler) is never cut off. When
// every connection is inside a handler the newcomer is refused.
//
// A connection is shut down only under the registry's lock and only while it
// is registered, and its owner leaves the registry before closing its socket,
// so a shutdown never reaches a descriptor the system has handed out again.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "service/connection_limits.h"

namespace kirna::service {

class ConnectionRegistry {
 public:
  enum class Admission {
    served,   // a place is kept for it: enroll() on its thread
    refused,  // every place is inside a handler: answer 503, then leave_refused()
    dropped,  // no place and no refusal place either, or the server is stopping
  };

  struct Reservation {
    Admission admission = Admission::dropped;
    std::uint64_t ticket = 0;  // for enroll(), when served
  };

  explicit ConnectionRegistry(const ConnectionLimits& limits);

  // On the accept loop, before the connection's thread starts: keeps a place
  // for it, cutting off the longest-waiting connection when all are taken.
  // When every place is kept for a connection whose thread has not started
  // yet, the oldest of those gives up its place.
  Reservation reserve();
  // On the connection's thread, for a `served` reservation: registers it
  // under its id; 0 when it gave up its place to a newer connection or the
  // server is stopping (close it at once).
  std::uint64_t enroll(std::uint64_t ticket, std::intptr_t sock);
  // False when the connection was shut down to make room meanwhile: then the
  // request must not be handled.
  bool enter_handler(std::uint64_t id);
  // The reply is sent; the connection waits for its next request from now.
  // False when the server is stopping: the connection is to be closed.
  bool leave_handler(std::uint64_t id);
  // Called before the connection's socket is closed.
  void leave(std::uint64_t id);
  void leave_refused();
  // Stops admitting and shuts down every connection not inside a handler.
  void close_waiting();

  std::size_t served_count() const;
  std::size_t refused_count() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    std::intptr_t sock;
    bool in_handler = false;
    Clock::time_point waiting_since;
  };

  bool evict_longest_waiting();  // under mutex_

  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  // Places kept for connections not enrolled yet, oldest first: ticket ->
  // whether it is to be closed on enrolling. Threads may enroll in any order,
  // so the one that gives up its place is named by its ticket.
  std::map<std::uint64_t, bool> pending_;
  std::size_t doomed_ = 0;  // pending tickets marked to be closed
  std::uint64_t next_ticket_ = 1;
  std::uint64_t next_id_ = 1;
  std::size_t refused_ = 0;
  bool closing_ = false;
};

}  // namespace kirna::service
