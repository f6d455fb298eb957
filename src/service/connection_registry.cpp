/*
 * Admits connections in a fixed order of calls. The accept loop calls reserve(); the connection's
 * thread calls enroll(), then enter_handler() and leave_handler() around each request, and leave()
 * before closing. One mutex guards all the state: enrolled entries_, reserved but not yet enrolled
 * pending_ (with doomed_ counting those marked to close), the refused_ count and the closing_
 * flag. Making room either shuts down an enrolled connection outright or marks a pending one,
 * which is then turned away when it enrolls.
 */
#include "service/connection_registry.h"

#include <algorithm>

#include "platform/connection_socket.h"

namespace kirna::service {

ConnectionRegistry::ConnectionRegistry(const ConnectionLimits& limits) : limits_(limits) {}

ConnectionRegistry::Reservation ConnectionRegistry::reserve() {
  std::lock_guard lock(mutex_);
  if (closing_) return {Admission::dropped};
  // Doomed pending places do not count, since those connections close on enrolling; with a cap of
  // 256, 250 entries, 10 pending and 4 doomed, kept is 256 and the cap is reached.
  const std::size_t kept = entries_.size() + pending_.size() - doomed_;
  // Eviction is tried first; only when every enrolled connection is inside a handler does a
  // pending place or a refusal come into play.
  if (kept >= limits_.max_connections && !evict_longest_waiting()) {
    // Connections not enrolled yet are outside any handler too; the oldest
    // of them gives up its place.
    const auto oldest = std::find_if(pending_.begin(), pending_.end(), [](const auto& p) { return !p.second; });
    if (oldest != pending_.end()) {
      oldest->second = true;
      ++doomed_;
    } else if (refused_ < limits_.max_refused_connections) {
      ++refused_;
      return {Admission::refused};
    } else {
      return {Admission::dropped};
    }
  }
  const std::uint64_t ticket = next_ticket_++;
  pending_.emplace(ticket, false);
  return {Admission::served, ticket};
}

std::uint64_t ConnectionRegistry::enroll(std::uint64_t ticket, std::intptr_t sock) {
  std::lock_guard lock(mutex_);
  const auto it = pending_.find(ticket);
  // Erasing the ticket frees the pending place whatever follows, including the doomed and closing
  // cases.
  if (it != pending_.end()) {
    const bool doomed = it->second;
    pending_.erase(it);
    // doomed_ is decremented here so that kept in reserve() stays equal to the live places.
    if (doomed) {
      --doomed_;
      return 0;
    }
  }
  if (closing_) return 0;
  const std::uint64_t id = next_id_++;
  entries_.emplace(id, Entry{sock, false, Clock::now()});
  return id;
}

bool ConnectionRegistry::evict_longest_waiting() {
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.in_handler) continue;
    // waiting_since is set at enrolment and reset by leave_handler(), so the victim is the
    // connection idle for the longest time since its last reply or its arrival.
    if (oldest == entries_.end() || it->second.waiting_since < oldest->second.waiting_since) oldest = it;
  }
  if (oldest == entries_.end()) return false;
  platform::shutdown_connection(oldest->second.sock);
  // Once erased, the owner's enter_handler() and leave_handler() return false, and its leave()
  // finds nothing to erase.
  entries_.erase(oldest);
  return true;
}

bool ConnectionRegistry::enter_handler(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  it->second.in_handler = true;
  return true;
}

bool ConnectionRegistry::leave_handler(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  it->second.in_handler = false;
  // Idle time is counted from the reply, not from enrolment, so a busy keep-alive connection is
  // not evicted first.
  it->second.waiting_since = Clock::now();
  return !closing_;
}

void ConnectionRegistry::leave(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

void ConnectionRegistry::leave_refused() {
  std::lock_guard lock(mutex_);
  // Guards against the count wrapping below zero on an unmatched call.
  if (refused_ > 0) --refused_;
}

void ConnectionRegistry::close_waiting() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Connections inside a handler stay; their leave_handler() then returns false, since closing_
    // is set.
    if (it->second.in_handler) {
      ++it;
      continue;
    }
    platform::shutdown_connection(it->second.sock);
    it = entries_.erase(it);
  }
}

std::size_t ConnectionRegistry::served_count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t ConnectionRegistry::refused_count() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

}  // namespace kirna::service
