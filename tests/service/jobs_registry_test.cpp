// The job registry on its own: order, trimming, the claim protocol and the
// rule that a replaced record no longer receives the end of its old job.
#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service/job_registry.h"

namespace kirna::service {
namespace {

// A record as it looks while running: no duration and no error. The defaults let tests vary only
// the printer when they need to tell records apart.
JobRecord running(const std::string& printer = "q1", const std::string& type = "receipt") {
  return JobRecord{JOB_RUNNING, printer, type, "2024-01-02T03:04:05", std::nullopt, std::nullopt};
}

// Adds the fields a finished status carries: a duration of 7 for any non-running status, and an
// error only for FAILED, matching the JSON expected below.
JobRecord with_status(const std::string& status) {
  JobRecord r = running();
  r.status = status;
  if (status != JOB_RUNNING) r.duration_ms = 7;
  if (status == JOB_FAILED) r.error = JobError{"UNKNOWN", "boom"};
  return r;
}

// Collects the ids in the order last(limit) returns them, which the tests below expect to be
// newest first.
std::vector<std::string> ids_newest_first(const JobRegistry& reg, std::size_t limit = 10000) {
  std::vector<std::string> ids;
  for (const auto& [id, rec] : reg.last(limit)) ids.push_back(id);
  return ids;
}

TEST(JobRecordJson, MembersInFixedOrderAndOptionalOnesLeftOut) {
  // The four fixed members come first; duration_ms and error are left out entirely while unset and
  // appended in that order once present.
  EXPECT_EQ(running().to_json().dump(),
            R"({"status":"RUNNING","printer":"q1","type":"receipt","at":"2024-01-02T03:04:05"})");
  EXPECT_EQ(with_status(JOB_FAILED).to_json().dump(),
            R"({"status":"FAILED","printer":"q1","type":"receipt","at":"2024-01-02T03:04:05",)"
            R"("duration_ms":7,"error":{"code":"UNKNOWN","message":"boom"}})");
}

TEST(JobRegistry, ReplacingAPresentIdKeepsItsPlace) {
  JobRegistry reg;
  reg._remember("a", running());
  reg._remember("b", running());
  reg._remember("c", running());
  // Remembering an id that is already present replaces its record but not its position, so a stays
  // the oldest.
  reg._remember("a", running("q2"));
  EXPECT_EQ(ids_newest_first(reg), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(reg.find("a")->printer, "q2");
}

TEST(JobRegistry, TrimsTheOldestBeyondTheLimit) {
  JobRegistry reg(3);
  for (const char* id : {"a", "b", "c", "d", "e"}) reg._remember(id, running());
  // With a limit of 3, five ids leave the newest three; a and b, the first two inserted, are
  // trimmed.
  EXPECT_EQ(ids_newest_first(reg), (std::vector<std::string>{"e", "d", "c"}));
  EXPECT_FALSE(reg.find("a"));
  EXPECT_FALSE(reg.find("b"));
  // A re-recorded id is replaced, not appended, so nothing else is trimmed.
  reg._remember("c", running("q9"));
  EXPECT_EQ(ids_newest_first(reg), (std::vector<std::string>{"e", "d", "c"}));
}

TEST(JobRegistry, DefaultLimitIsJobsMax) {
  JobRegistry reg;
  // The loop adds JOBS_MAX + 1 ids, one over the limit, so only job-0 is trimmed; the expected
  // newest pair holds when JOBS_MAX is 1000.
  for (std::size_t i = 0; i <= JOBS_MAX; ++i) reg._remember("job-" + std::to_string(i), running());
  EXPECT_EQ(reg.size(), JOBS_MAX);
  EXPECT_FALSE(reg.find("job-0"));
  EXPECT_TRUE(reg.find("job-1"));
  EXPECT_EQ(ids_newest_first(reg, 2), (std::vector<std::string>{"job-1000", "job-999"}));
}

// One row of the reserve table: the status already recorded under id j (or none), whether the
// request forces a re-run, and whether a duplicate is expected.
struct ReserveCase {
  const char* existing;  // nullptr: id not present
  bool force;
  bool duplicate;
};

class ReserveTable : public ::testing::TestWithParam<ReserveCase> {};

TEST_P(ReserveTable, DuplicateOnlyForRunningOrSucceededWithoutForce) {
  const ReserveCase c = GetParam();
  JobRegistry reg;
  if (c.existing) reg._remember("j", with_status(c.existing));
  Reservation r = reg.reserve("j", c.force);
  EXPECT_EQ(r.duplicate.has_value(), c.duplicate);
  // Together with the check above, this requires a reservation to carry either a duplicate or a
  // claim, never both and never neither.
  EXPECT_EQ(static_cast<bool>(r.claim), !c.duplicate);
  if (c.duplicate) {
    EXPECT_EQ(r.duplicate->status, c.existing);
  }
}

// Only RUNNING and SUCCESS without force count as duplicates; an absent id, a FAILED job or any
// forced request gets a claim.
INSTANTIATE_TEST_SUITE_P(States, ReserveTable,
                         ::testing::Values(ReserveCase{nullptr, false, false}, ReserveCase{nullptr, true, false},
                                           ReserveCase{JOB_RUNNING, false, true},
                                           ReserveCase{JOB_RUNNING, true, false},
                                           ReserveCase{JOB_SUCCESS, false, true},
                                           ReserveCase{JOB_SUCCESS, true, false},
                                           ReserveCase{JOB_FAILED, false, false},
                                           ReserveCase{JOB_FAILED, true, false}));

TEST(JobRegistry, ADroppedClaimLeavesAFullRegistryExactlyAsItWas) {
  JobRegistry reg(3);
  reg._remember("a", with_status(JOB_FAILED));
  reg._remember("b", with_status(JOB_SUCCESS));
  reg._remember("c", with_status(JOB_SUCCESS));
  // The snapshot of the full registry shows whether a dropped claim left a placeholder behind or
  // trimmed an older record to make room.
  const auto before = reg.last(10);

  { Reservation r = reg.reserve("new", false); ASSERT_TRUE(r.claim); }  // refused: an absent id
  { Reservation r = reg.reserve("a", false); ASSERT_TRUE(r.claim); }    // refused: a failed job's re-run
  { Reservation r = reg.reserve("b", true); ASSERT_TRUE(r.claim); }     // refused: a forced re-run

  // Each Reservation above goes out of scope without commit, which drops its claim; the registry,
  // already at its limit of 3, must be unchanged.
  EXPECT_EQ(reg.last(10), before);
  // The ids are free again.
  EXPECT_TRUE(reg.reserve("new", false).claim);
}

TEST(JobRegistry, CommitRecordsRunningAndTicketFinishesInPlace) {
  JobRegistry reg;
  reg._remember("old", with_status(JOB_SUCCESS));
  Reservation r = reg.reserve("j", false);
  // commit uses up the claim, leaving r.claim false, and stores the RUNNING record; the returned
  // ticket is what later finishes it.
  JobTicket t = r.claim.commit(running("q7"));
  EXPECT_FALSE(r.claim);
  EXPECT_EQ(reg.find("j")->status, JOB_RUNNING);

  // finish returns true while the record it was issued for is still in place, and fills in status,
  // duration and error while keeping printer and type.
  EXPECT_TRUE(t.finish(JOB_FAILED, 12, JobError{"PRINTER_OFFLINE", "(21, 'WritePrinter', 'x')"}));
  JobRecord done = *reg.find("j");
  EXPECT_EQ(done.status, JOB_FAILED);
  EXPECT_EQ(done.printer, "q7");
  EXPECT_EQ(done.duration_ms, 12);
  EXPECT_EQ(done.error, (JobError{"PRINTER_OFFLINE", "(21, 'WritePrinter', 'x')"}));
  // j stays newer than old, so finishing updated the record where it was instead of moving or
  // re-appending it.
  EXPECT_EQ(ids_newest_first(reg), (std::vector<std::string>{"j", "old"}));
}

TEST(JobRegistry, TheEndOfAReplacedJobNoLongerReachesTheRegistry) {
  JobRegistry reg;
  JobTicket first = reg.reserve("j", false).claim.commit(running("first"));
  JobTicket second = reg.reserve("j", true).claim.commit(running("second"));

  // The first ticket's record was replaced by the forced re-run, so its late finish returns false
  // and leaves the second job's record untouched.
  EXPECT_FALSE(first.finish(JOB_FAILED, 5, JobError{"UNKNOWN", "late"}));
  EXPECT_EQ(*reg.find("j"), running("second"));
  EXPECT_TRUE(second.finish(JOB_SUCCESS, 9));
  EXPECT_EQ(reg.find("j")->status, JOB_SUCCESS);
}

TEST(JobRegistry, TheEndOfATrimmedJobIsDropped) {
  JobRegistry reg(1);
  JobTicket t = reg.reserve("a", false).claim.commit(running());
  // With a limit of 1, remembering b trims a, so a's ticket has nothing to finish and must not
  // bring a back.
  reg._remember("b", running());
  EXPECT_FALSE(t.finish(JOB_SUCCESS, 1));
  EXPECT_FALSE(reg.find("a"));
  EXPECT_EQ(reg.size(), 1u);
}

TEST(JobRegistry, ASecondReservationWaitsForTheClaimAndThenSeesItsOutcome) {
  JobRegistry reg;
  // Runs once with the claim committed and once with it released; in both cases the second reserve
  // must block until then, and it sees a duplicate only after a commit.
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "claim committed" : "claim dropped");
    reg.clear();
    Reservation first = reg.reserve("j", false);
    ASSERT_TRUE(first.claim);
    auto second = std::async(std::launch::async, [&] { return reg.reserve("j", false); });
    // If nothing completes within 50 ms, the second reservation is waiting on the open claim
    // rather than answering at once.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    if (commit) first.claim.commit(running()); else first.claim.release();
    Reservation r = second.get();
    EXPECT_EQ(r.duplicate.has_value(), commit);
    EXPECT_EQ(static_cast<bool>(r.claim), !commit);
  }
}

TEST(JobRegistry, ManyConcurrentReservationsOfOneIdGiveExactlyOneClaim) {
  JobRegistry reg;
  constexpr int kThreads = 50;
  std::atomic<int> claims{0}, duplicates{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      // Fifty threads race to reserve one id; the winner commits and finishes it, and every other
      // thread must get a duplicate, leaving one record.
      Reservation r = reg.reserve("same", false);
      if (r.claim) {
        ++claims;
        JobTicket t = r.claim.commit(running());
        t.finish(JOB_SUCCESS, 1);
      } else {
        ++duplicates;
      }
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(claims, 1);
  EXPECT_EQ(duplicates, kThreads - 1);
  EXPECT_EQ(reg.size(), 1u);
}

TEST(JobIds, LocalTimestampShape) {
  // Checks only the form, date, T and time to the second, with no zone or fractions, since the
  // value itself changes from run to run.
  EXPECT_TRUE(std::regex_match(local_timestamp(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
}

}  // namespace
}  // namespace kirna::service
