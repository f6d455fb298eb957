#include "service/connection_registry.h"

#include "platform/connection_socket.h"

namespace kirna::service {

ConnectionRegistry::ConnectionRegistry(const ConnectionLimits& limits) : limits_(limits) {}

ConnectionRegistry::Admission ConnectionRegistry::admit(std::intptr_t sock, std::uint64_t& id) {
  std::lock_guard lock(mutex_);
  if (closing_) return Admission::dropped;
  if (entries_.size() >= limits_.max_connections && !evict_longest_waiting()) {
    if (refused_ >= limits_.max_refused_connections) return Admission::dropped;
    ++refused_;
    return Admission::refused;
  }
  id = next_id_++;
  entries_.emplace(id, Entry{sock, false, Clock::now()});
  return Admission::served;
}

bool ConnectionRegistry::evict_longest_waiting() {
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.in_handler) continue;
    if (oldest == entries_.end() || it->second.waiting_since < oldest->second.waiting_since) oldest = it;
  }
  if (oldest == entries_.end()) return false;
  platform::shutdown_connection(oldest->second.sock);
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
  it->second.waiting_since = Clock::now();
  return !closing_;
}

void ConnectionRegistry::leave(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

void ConnectionRegistry::leave_refused() {
  std::lock_guard lock(mutex_);
  if (refused_ > 0) --refused_;
}

void ConnectionRegistry::close_waiting() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  for (auto it = entries_.begin(); it != entries_.end();) {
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
