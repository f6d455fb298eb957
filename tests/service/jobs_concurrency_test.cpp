// Many /print requests at once: a job id is printed once however many
// retries race, copies of one job are never interleaved with another's, and
// /jobs stays consistent while the jobs run.
#include <atomic>
#include <map>
#include <set>

#include "service/jobs_fixture.h"

namespace kirna::testing {
namespace {

using nlohmann::json;

// Runs `body(i)` on `count` threads that start together.
void run_together(int count, const std::function<void(int)>& body) {
  // The flag holds every thread in a spin until all of them exist, so the bodies start as close
  // together as the scheduler allows instead of in creation order.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Only i is copied, because the loop variable moves on before the thread runs; go and body are
    // taken by reference, and they outlive the threads because every thread is joined before the
    // function returns.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      body(i);
    });
  }
  // Set only once all threads are created; the joins then wait for every body, so anything the
  // bodies count is final when run_together returns.
  go = true;
  for (auto& t : threads) t.join();
}

class JobsConcurrency : public AgentFixture {};

TEST_F(JobsConcurrency, FiftyRetriesOfOneJobIdPrintItOnce) {
  constexpr int kRequests = 50;
  // Each reply falls in one bucket: printed for a plain SUCCESS, duplicates for a reply flagged
  // duplicate, other for anything else; a duplicate whose status is neither RUNNING nor SUCCESS is
  // also counted in other.
  std::atomic<int> printed{0}, duplicates{0}, other{0};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  run_together(kRequests, [&](int) {
    // One client per thread, so the requests really run in parallel instead of queueing on the
    // fixture's single client.
    auto c = make_client();
    const Answer a = post("/print", json{{"job_id", "SAMA"}, {"printer", "dapur"}, {"raw", "SGFsbG8="}}, c.get());
    // A resend can arrive while the first request is still spooling on the slow spooler, so a
    // duplicate may report RUNNING as well as SUCCESS.
    if (a.status == 200 && a.body.value("duplicate", false)) {
      ++duplicates;
      const std::string status = a.body["status"];
      if (status != "RUNNING" && status != "SUCCESS") ++other;
    } else if (a.status == 200 && a.body["status"] == "SUCCESS") {
      ++printed;
    } else {
      ++other;
      std::lock_guard lock(failures_mutex);
      failures.push_back(std::to_string(a.status) + " " + a.text);
    }
  });
  // With 50 requests the expected split is 1 printed and 49 duplicates; a single document and a
  // single log line show the spooler was reached once.
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(duplicates, kRequests - 1);
  EXPECT_EQ(other, 0) << (failures.empty() ? "" : failures.front());
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_EQ(documents()[0].bytes, "Hallo");
  EXPECT_EQ(hook_->logs().size(), 1u);
}

TEST_F(JobsConcurrency, TwoHundredJobsWithTwoCopiesEachKeepTheirCopiesTogether) {
  constexpr int kJobs = 200;
  // Cleared only after run_together returns, so the watcher keeps reading until every job has
  // answered.
  std::atomic<bool> running{true};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  std::vector<std::string> inconsistencies;

  // Reads /jobs all the time the jobs run: every listing is a consistent
  // snapshot (unique ids, RUNNING without a duration, SUCCESS with one).
  std::thread watcher([&] {
    auto c = make_client();
    while (running) {
      // limit=1000 is above the 200 jobs, so a listing can hold all of them and any repeated id
      // would be visible.
      const Answer a = get("/jobs?limit=1000", c.get());
      if (a.status != 200) {
        inconsistencies.push_back("status " + std::to_string(a.status));
        continue;
      }
      std::set<std::string> ids;
      for (const auto& job : a.body["jobs"]) {
        const std::string id = job["job_id"];
        const std::string status = job["status"];
        if (!ids.insert(id).second) inconsistencies.push_back("listed twice: " + id);
        if (status == "RUNNING" && job.contains("duration_ms")) inconsistencies.push_back("running with duration: " + id);
        if (status == "SUCCESS" && !job.contains("duration_ms")) inconsistencies.push_back("done without duration: " + id);
        if (status != "RUNNING" && status != "SUCCESS") inconsistencies.push_back(status + ": " + id);
      }
    }
  });

  run_together(kJobs, [&](int i) {
    auto c = make_client();
    // Ids J0 to J199 are all distinct, so none of these requests should be treated as a duplicate.
    const std::string id = "J" + std::to_string(i);
    // Each job's bytes name the job, so a document shows whose it is.
    const Answer a = post("/print", json{{"job_id", id}, {"copies", 2}, {"content", id}}, c.get());
    if (a.status != 200 || a.body["status"] != "SUCCESS") {
      std::lock_guard lock(failures_mutex);
      failures.push_back(std::to_string(a.status) + " " + a.text);
    }
  });
  running = false;
  watcher.join();

  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << (failures.empty() ? "" : failures.front());
  EXPECT_TRUE(inconsistencies.empty()) << (inconsistencies.empty() ? "" : inconsistencies.front());

  const auto docs = documents();
  // Two copies per job: 200 jobs give 400 documents.
  ASSERT_EQ(docs.size(), 2u * kJobs);
  std::set<std::string> seen;
  // Stepping by two checks pairs: docs[0] and docs[1] must be one job's copies, docs[2] and
  // docs[3] the next, and so on; a copy from another job between them breaks a pair.
  for (std::size_t i = 0; i < docs.size(); i += 2) {
    EXPECT_EQ(docs[i].name, docs[i + 1].name) << "copies of a job are adjacent, at " << i;
    EXPECT_EQ(docs[i].bytes, docs[i + 1].bytes);
    // A name seen again in a later pair means that job was spooled more than once.
    EXPECT_TRUE(seen.insert(docs[i].name).second) << docs[i].name << " printed twice";
  }

  const Answer list = get("/jobs?limit=1000");
  // Once the run is over, every job is listed once and has finished.
  ASSERT_EQ(list.body["jobs"].size(), static_cast<std::size_t>(kJobs));
  for (const auto& job : list.body["jobs"]) EXPECT_EQ(job["status"], "SUCCESS") << job.dump();
}

}  // namespace
}  // namespace kirna::testing
