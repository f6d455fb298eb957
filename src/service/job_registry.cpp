/*
 * Keeps print-job records in a bounded, first-recorded order and guards each job id with claims
 * and tickets. reserve waits until no other request holds the id's claim, then either returns a
 * RUNNING or SUCCESS record as the duplicate or adds the id to claimed_ and hands out a JobClaim.
 * commit stores the record through record_locked, which stamps a fresh generation, and turns the
 * claim into a JobTicket. A ticket's finish changes the record only while that generation is still
 * current. All shared state sits under one mutex.
 */
#include "service/job_registry.h"

#include <algorithm>

#include <QDateTime>

namespace kirna::service {

JobRegistry JOBS;

nlohmann::ordered_json JobRecord::to_json() const {
  nlohmann::ordered_json j;
  j["status"] = status;
  j["printer"] = printer;
  j["type"] = type;
  j["at"] = at;
  if (duration_ms) j["duration_ms"] = *duration_ms;
  if (error) j["error"] = {{"code", error->code}, {"message", error->message}};
  return j;
}

// --- claims and tickets -----------------------------------------------------

JobClaim& JobClaim::operator=(JobClaim&& other) noexcept {
  if (this != &other) {
    // Any claim this object already held is given up first, so its id is not left claimed with
    // nobody to release it.
    release();
    // The source is emptied, so its destructor releases nothing.
    registry_ = std::exchange(other.registry_, nullptr);
    job_id_ = std::move(other.job_id_);
  }
  return *this;
}

JobTicket JobClaim::commit(JobRecord record) {
  // The pointer is cleared before committing, so the destructor's release() does nothing;
  // commit_claim already erases the id from claimed_.
  JobRegistry* registry = std::exchange(registry_, nullptr);
  const std::uint64_t generation = registry->commit_claim(job_id_, std::move(record));
  return JobTicket(registry, job_id_, generation);
}

void JobClaim::release() {
  if (JobRegistry* registry = std::exchange(registry_, nullptr)) registry->release_claim(job_id_);
}

bool JobTicket::finish(const std::string& status, std::int64_t duration_ms,
                       std::optional<JobError> error) const {
  return registry_ && registry_->finish(job_id_, generation_, status, duration_ms, std::move(error));
}

// --- registry -----------------------------------------------------------------

Reservation JobRegistry::reserve(const std::string& job_id, bool force) {
  std::unique_lock lock(mutex_);
  // Waiters for any id share one condition variable, so the predicate is checked again after every
  // wakeup.
  claim_released_.wait(lock, [&] { return !claimed_.contains(job_id); });
  if (!force) {
    if (auto it = index_.find(job_id); it != index_.end()) {
      const JobRecord& r = it->second->record;
      // A FAILED record falls through to a new claim, so a failed job can be retried without
      // force.
      if (r.status == JOB_RUNNING || r.status == JOB_SUCCESS) return Reservation{r, JobClaim()};
    }
  }
  claimed_.insert(job_id);
  return Reservation{std::nullopt, JobClaim(this, job_id)};
}

std::uint64_t JobRegistry::record_locked(const std::string& job_id, JobRecord record) {
  // Generations come from one counter across all ids and are never reused.
  const std::uint64_t generation = next_generation_++;
  if (auto it = index_.find(job_id); it != index_.end()) {
    // A re-run keeps its place: an old job printed again is not the newest.
    it->second->record = std::move(record);
    // A fresh generation makes every older ticket for this id stale.
    it->second->generation = generation;
    return generation;
  }
  order_.push_back(Entry{job_id, std::move(record), generation});
  index_.emplace(job_id, std::prev(order_.end()));
  // With max_ 2 holding A and B, recording C drops A, and A's index entry goes with it.
  while (order_.size() > max_) {
    index_.erase(order_.front().job_id);
    order_.pop_front();
  }
  return generation;
}

void JobRegistry::_remember(const std::string& job_id, JobRecord record) {
  std::lock_guard lock(mutex_);
  record_locked(job_id, std::move(record));
}

std::uint64_t JobRegistry::commit_claim(const std::string& job_id, JobRecord record) {
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    generation = record_locked(job_id, std::move(record));
    claimed_.erase(job_id);
  }
  // Notified after unlocking, so the woken waiters can take the mutex at once.
  claim_released_.notify_all();
  return generation;
}

void JobRegistry::release_claim(const std::string& job_id) {
  {
    std::lock_guard lock(mutex_);
    claimed_.erase(job_id);
  }
  claim_released_.notify_all();
}

bool JobRegistry::finish(const std::string& job_id, std::uint64_t generation, const std::string& status,
                         std::int64_t duration_ms, std::optional<JobError> error) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(job_id);
  // A ticket from generation 5, after a forced re-run recorded generation 7, fails here and leaves
  // the new record untouched.
  if (it == index_.end() || it->second->generation != generation) return false;
  JobRecord& r = it->second->record;
  r.status = status;
  r.duration_ms = duration_ms;
  r.error = std::move(error);
  return true;
}

std::optional<JobRecord> JobRegistry::find(const std::string& job_id) const {
  std::lock_guard lock(mutex_);
  if (auto it = index_.find(job_id); it != index_.end()) return it->second->record;
  return std::nullopt;
}

std::vector<std::pair<std::string, JobRecord>> JobRegistry::last(std::size_t limit) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, JobRecord>> out;
  out.reserve(std::min(limit, order_.size()));
  // Walks from the newest entry backwards; a limit of 0 gives an empty list.
  for (auto it = order_.rbegin(); it != order_.rend() && out.size() < limit; ++it)
    out.emplace_back(it->job_id, it->record);
  return out;
}

std::size_t JobRegistry::size() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

void JobRegistry::clear() {
  std::lock_guard lock(mutex_);
  order_.clear();
  index_.clear();
}

std::string local_timestamp() {
  // Local wall-clock time, without zone or milliseconds.
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
}

}  // namespace kirna::service
