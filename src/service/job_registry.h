// The job registry of the print jobs API: job id -> JobRecord, in the order in
// which the ids were first recorded, holding at most JOBS_MAX ids.
//
// Thread-safety: every member function is safe to call from any thread; each
// lookup, recording (with its trimming) and listing is one step under the
// registry's mutex.
//
// Duplicate suppression is a claim on the job id: `reserve` either answers
// with the RUNNING/SUCCESS record already there (a duplicate) or hands the
// caller the id's claim. While a claim is held, other requests for the same id
// wait for it. The claim then either records the new RUNNING record
// (`JobClaim::commit`) or is dropped, which leaves the registry exactly as it
// was — so a refused request changes nothing, and a running or succeeded job
// id is never printed twice however many retries arrive at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirna::service {

inline constexpr std::size_t JOBS_MAX = 1000;

inline constexpr const char* JOB_RUNNING = "RUNNING";
inline constexpr const char* JOB_SUCCESS = "SUCCESS";
inline constexpr const char* JOB_FAILED = "FAILED";

struct JobError {
  std::string code;     // PRINTER_NOT_FOUND, PRINTER_OFFLINE, ...
  std::string message;  // the failure text

  bool operator==(const JobError&) const = default;
};

struct JobRecord {
  std::string status;
  std::string printer;
  std::string type;
  std::string at;                          // local YYYY-MM-DDTHH:MM:SS
  std::optional<std::int64_t> duration_ms; // absent while running
  std::optional<JobError> error;           // present only when failed

  // The members in their fixed order; absent ones left out.
  nlohmann::ordered_json to_json() const;

  bool operator==(const JobRecord&) const = default;
};

class JobRegistry;

// The result of a job that ran: changes the record in place, but only while
// it is still the record this request made (a forced re-run replaces it).
class JobTicket {
 public:
  JobTicket() = default;
  const std::string& job_id() const { return job_id_; }
  // Returns false when the record was replaced or trimmed meanwhile.
  bool finish(const std::string& status, std::int64_t duration_ms,
              std::optional<JobError> error = std::nullopt) const;

 private:
  friend class JobClaim;
  JobTicket(JobRegistry* registry, std::string job_id, std::uint64_t generation)
      : registry_(registry), job_id_(std::move(job_id)), generation_(generation) {}
  JobRegistry* registry_ = nullptr;
  std::string job_id_;
  std::uint64_t generation_ = 0;
};

// Exclusive right to record a job id. Dropping it without commit releases the
// id and leaves the registry untouched.
class JobClaim {
 public:
  JobClaim() = default;
  JobClaim(JobClaim&& other) noexcept { *this = std::move(other); }
  JobClaim& operator=(JobClaim&& other) noexcept;
  JobClaim(const JobClaim&) = delete;
  JobClaim& operator=(const JobClaim&) = delete;
  ~JobClaim() { release(); }

  explicit operator bool() const { return registry_ != nullptr; }
  // Records `record` under the id (append, or replace in place), trims the
  // oldest ids beyond the limit and gives up the claim.
  JobTicket commit(JobRecord record);
  void release();

 private:
  friend class JobRegistry;
  JobClaim(JobRegistry* registry, std::string job_id) : registry_(registry), job_id_(std::move(job_id)) {}
  JobRegistry* registry_ = nullptr;
  std::string job_id_;
};

struct Reservation {
  std::optional<JobRecord> duplicate;  // set: the job already runs or succeeded
  JobClaim claim;                      // set when `duplicate` is not
};

class JobRegistry {
 public:
  explicit JobRegistry(std::size_t max_entries = JOBS_MAX) : max_(max_entries) {}

  // The duplicate check and the claim in one step (waits while another
  // request holds the id's claim). Without `force`, a RUNNING or SUCCESS
  // record comes back as the duplicate; otherwise the caller gets the claim.
  Reservation reserve(const std::string& job_id, bool force);

  // Records unconditionally (append or replace in place, then trim).
  void _remember(const std::string& job_id, JobRecord record);

  std::optional<JobRecord> find(const std::string& job_id) const;
  // The last `limit` ids, newest first.
  std::vector<std::pair<std::string, JobRecord>> last(std::size_t limit) const;
  std::size_t size() const;
  void clear();  // tests

 private:
  friend class JobClaim;
  friend class JobTicket;
  struct Entry {
    std::string job_id;
    JobRecord record;
    std::uint64_t generation;
  };

  std::uint64_t record_locked(const std::string& job_id, JobRecord record);
  void release_claim(const std::string& job_id);
  std::uint64_t commit_claim(const std::string& job_id, JobRecord record);
  bool finish(const std::string& job_id, std::uint64_t generation, const std::string& status,
              std::int64_t duration_ms, std::optional<JobError> error);

  const std::size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable claim_released_;
  std::list<Entry> order_;  // oldest first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::unordered_set<std::string> claimed_;
  std::uint64_t next_generation_ = 1;
};

extern JobRegistry JOBS;

// "JOB-" + Unix time in ms + "-" + six lower-case hex digits of secure random.
std::string new_job_id();
// Local time now as YYYY-MM-DDTHH:MM:SS.
std::string local_timestamp();

}  // namespace kirna::service
