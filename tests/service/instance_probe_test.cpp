// The single-instance probe against real loopback servers in-process: the
// agent's own route table, and small httplib peers that answer /health and
// /tampilkan the way an old agent, a foreign program or a hung one would.
#include "service/instance_probe.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/agent_routes.h"
#include "service/served_app.h"
#include "service/window_hook.h"
#include "settings/config.h"

namespace kirna::testing {
namespace {

using namespace std::chrono_literals;
using service::probe_running_agent;

// A hung or trickling peer gives up on its own after this, so a probe that
// ignores its time limit fails the wall-clock bound instead of hanging.
constexpr auto kPeerGivesUp = 10s;
// Far above the probe's 1.5 s per request: a bound on correctness, not speed.
constexpr auto kGenerousBound = 5s;

// Does nothing but count tampilkan calls; log and history are thrown away. The count is atomic
// because the agent's route may bump it on a server thread while the test thread reads it.
class ShowCounter : public service::WindowHook {
 public:
  void log(const std::string&) override {}
  void add_history(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::optional<nlohmann::json>&) override {}
  void tampilkan() override { ++shown; }
  std::atomic<int> shown{0};
};

// How a fake peer answers one route.
struct Answer {
  // reply answers at once with the status, body and content type below; hang holds the handler
  // until the peer is released or kPeerGivesUp passes; trickle sends the headers and then a body
  // that never finishes on time.
  enum class Kind { reply, hang, trickle };
  Kind kind = Kind::reply;
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// Only kind is set: hang and trickle ignore the status, body and content type, so these are left
// at their defaults.
Answer unfinished(Answer::Kind kind) {
  Answer a;
  a.kind = kind;
  return a;
}

// A loopback HTTP peer whose /health and /tampilkan answers the test sets.
// Counts the requests of each route.
class FakePeer {
 public:
  // Both handlers are installed before binding, so no request can reach a route that is not there
  // yet. If binding fails, port_ stays at or below zero and no thread starts, which is why every
  // test asserts port() > 0 first.
  FakePeer() {
    // The count goes up before the answer is built, so a request that then hangs or trickles is
    // still counted.
    server_.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
      ++health_asks;
      answer(health_answer(), res);
    });
    server_.Post("/tampilkan", [this](const httplib::Request&, httplib::Response& res) {
      ++tampilkan_asks;
      answer(tampilkan_answer(), res);
    });
    // An ephemeral port on loopback only, chosen by the system; httplib gives a negative value
    // when binding fails.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and leave it running.
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // Release comes before stop: a handler still waiting in hang or trickle returns at once, so the
  // join does not sit out the rest of kPeerGivesUp.
  ~FakePeer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
    server_.stop();
    if (serving_.joinable()) serving_.join();
  }

  int port() const { return port_; }
  // Setters and getters share mutex_, because handlers on server threads read these answers while
  // the test changes them between probes.
  void set_health(Answer a) {
    std::lock_guard lock(mutex_);
    health_ = std::move(a);
  }
  // std::nullopt makes the route answer 404, like a peer that has no /tampilkan.
  void set_tampilkan(std::optional<Answer> a) {
    std::lock_guard lock(mutex_);
    tampilkan_ = std::move(a);
  }

  // Atomic, because server threads add to them while the test reads them.
  std::atomic<int> health_asks{0};
  std::atomic<int> tampilkan_asks{0};

 private:
  // A copy taken under the lock, so a handler works from a snapshot even if the test changes the
  // answer at the same time.
  Answer health_answer() {
    std::lock_guard lock(mutex_);
    return health_;
  }
  std::optional<Answer> tampilkan_answer() {
    std::lock_guard lock(mutex_);
    return tampilkan_;
  }

  // Waits until the peer is released or gives up; true when released.
  bool wait_released(std::chrono::milliseconds at_most) {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups; false means at_most passed with no release.
    return release_.wait_for(lock, at_most, [this] { return released_; });
  }

  void answer(const std::optional<Answer>& a, httplib::Response& res) {
    if (!a) {  // a route this peer does not have
      res.status = 404;
      return;
    }
    switch (a->kind) {
      case Answer::Kind::reply:
        res.status = a->status;
        res.set_content(a->body, a->content_type);
        return;
      // The reply after a release or give-up is a normal one; a probe that kept its own time limit
      // has stopped waiting long before.
      case Answer::Kind::hang:
        wait_released(kPeerGivesUp);
        res.status = 200;
        res.set_content(R"({"ok":true})", "application/json");
        return;
      case Answer::Kind::trickle: {
        // Headers at once, then one blank every 100 ms: each read finishes
        // well within a per-call timeout, the whole body never does.
        const auto give_up = std::chrono::steady_clock::now() + kPeerGivesUp;
        res.status = 200;
        // httplib calls the provider again and again with offset set to the bytes already sent.
        // The first call writes the 10-byte opening {"ok":true, each later call waits up to 100 ms
        // and adds a blank, and the object is closed only on release or after give_up.
        res.set_chunked_content_provider("application/json", [this, give_up](std::size_t offset, httplib::DataSink& sink) {
          if (offset == 0) return sink.write(R"({"ok":true)", 10);
          if (wait_released(100ms) || std::chrono::steady_clock::now() > give_up) {
            sink.write("}", 1);
            sink.done();
            return true;
          }
          return sink.write(" ", 1);
        });
        return;
      }
    }
  }

  httplib::Server server_;
  int port_ = -1;
  std::thread serving_;
  std::mutex mutex_;
  std::condition_variable release_;
  // Set only by the destructor; hang and trickle both wait on it through release_.
  bool released_ = false;
  // By default the peer looks like a current agent: /health reports version 1.4.0 and /tampilkan
  // answers 200.
  Answer health_{Answer::Kind::reply, 200, R"({"ok":true,"app":"Kirna Print Agent","version":"1.4.0"})"};
  std::optional<Answer> tampilkan_ = Answer{Answer::Kind::reply, 200, R"({"ok":true})"};
};

// steady_clock, so a change of the system clock cannot distort the measured time.
std::chrono::steady_clock::duration time_of(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::steady_clock::now() - start;
}

// --- the agent's own routes ---------------------------------------------------

class ProbeAgainstAgentTest : public ::testing::Test {
 protected:
  // The agent's real routes are served, and hook_ is installed as the GUI instance, so the agent's
  // /tampilkan route reaches ShowCounter. TearDown clears it so no later test sees this test's
  // hook.
  void SetUp() override {
    service::add_agent_routes(app_);
    served_ = std::make_unique<ServedApp>(app_);
    ASSERT_GT(served_->port(), 0);
    service::set_gui_instance(hook_);
  }
  void TearDown() override { service::set_gui_instance(nullptr); }

  service::ServiceApp app_;
  std::unique_ptr<ServedApp> served_;
  std::shared_ptr<ShowCounter> hook_ = std::make_shared<ShowCounter>();
};

TEST_F(ProbeAgainstAgentTest, RunningAgentAnswersAndShowsItsWindowOnce) {
  const auto agent = probe_running_agent(served_->port());
  EXPECT_TRUE(agent.answered);
  EXPECT_TRUE(agent.shown);
  EXPECT_EQ(agent.version, "1.4.0");
  EXPECT_EQ(agent.version, settings::APP_VERSION);
  // Exactly one: the probe posts /tampilkan once per call.
  EXPECT_EQ(hook_->shown, 1);
}

// A port beyond 16 bits must not wrap around onto a real one.
TEST_F(ProbeAgainstAgentTest, PortOutsideTheRangeAsksNobody) {
  const std::int64_t port = served_->port();
  // Each offset would land on the served port if the value were cut to 16 or 32 bits. For example,
  // with the agent on 40000, 40000 + 65536 = 105536, and 105536 mod 65536 is 40000 again.
  for (const std::int64_t p : {std::int64_t{0}, std::int64_t{-1}, port + 65536, port - 65536,
                               port + (std::int64_t{1} << 32), std::int64_t{65536}}) {
    const auto agent = probe_running_agent(p);
    EXPECT_FALSE(agent.answered) << p;
    EXPECT_FALSE(agent.shown) << p;
    EXPECT_EQ(agent.version, "") << p;
  }
  // None of the values reached the real agent, so its window was never shown.
  EXPECT_EQ(hook_->shown, 0);
}

// --- other peers --------------------------------------------------------------

TEST(InstanceProbeTest, OldAgentWithoutVersionOrTampilkanAnswersButIsNotShown) {
  // An old agent: /health answers ok with no version and /tampilkan is a 404. That counts as
  // answered but not shown, and the single tampilkan_asks shows the probe still tried once.
  FakePeer peer;
  ASSERT_GT(peer.port(), 0);
  peer.set_health({Answer::Kind::reply, 200, R"({"ok": true})"});
  peer.set_tampilkan(std::nullopt);
  const auto agent = probe_running_agent(peer.port());
  EXPECT_TRUE(agent.answered);
  EXPECT_FALSE(agent.shown);
  EXPECT_EQ(agent.version, "");
  EXPECT_EQ(peer.tampilkan_asks, 1);
}

// The probe needs a 2xx status other than 204, a JSON object that fits under its size and depth
// limits, and an ok member that is truthy. False, 0, 0.0, an empty text, null, an empty array, an
// empty object and a missing ok are all rejected.
TEST(InstanceProbeTest, HealthAnswersThatAreNoAgent) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string content_type = "application/json";
  };
  const std::string agent_body = R"({"ok":true,"version":"1.4.0"})";
  const std::vector<Case> cases = {
      {"status 500", 500, agent_body},
      {"status 404", 404, agent_body},
      {"status 400", 400, agent_body},
      {"status 204", 204, agent_body},
      {"not JSON", 200, "<html>router login</html>", "text/html"},
      {"empty body", 200, ""},
      {"JSON array", 200, R"([{"ok":true}])"},
      {"JSON string", 200, R"("ok")"},
      {"ok false", 200, R"({"ok":false,"version":"1.4.0"})"},
      {"ok 0", 200, R"({"ok":0,"version":"1.4.0"})"},
      {"ok 0.0", 200, R"({"ok":0.0,"version":"1.4.0"})"},
      {"ok empty text", 200, R"({"ok":"","version":"1.4.0"})"},
      {"ok null", 200, R"({"ok":null,"version":"1.4.0"})"},
      {"ok empty array", 200, R"({"ok":[],"version":"1.4.0"})"},
      {"ok empty object", 200, R"({"ok":{},"version":"1.4.0"})"},
      {"ok absent", 200, R"({"status":"success","version":"1.4.0"})"},
      {"body past the cap", 200, R"({"ok":true,"pad":")" + std::string(70 * 1024, 'x') + R"("})"},
      {"nested too deep", 200, R"({"ok":true,"x":)" + std::string(20000, '[') + std::string(20000, ']') + "}"},
  };
  FakePeer peer;
  ASSERT_GT(peer.port(), 0);
  for (const auto& c : cases) {
    peer.set_health({Answer::Kind::reply, c.status, c.body, c.content_type});
    const auto agent = probe_running_agent(peer.port());
    EXPECT_FALSE(agent.answered) << c.name;
    EXPECT_FALSE(agent.shown) << c.name;
    EXPECT_EQ(agent.version, "") << c.name;
  }
  // One /health request per case, so the probe does not retry, and /tampilkan is never asked after
  // a failed /health.
  EXPECT_EQ(peer.health_asks, static_cast<int>(cases.size()));
  EXPECT_EQ(peer.tampilkan_asks, 0);
}

TEST(InstanceProbeTest, NothingListeningIsNoAgent) {
  int port = -1;
  {
    // The peer is destroyed at the end of this block, so its port is known while nothing listens
    // on it any more.
    FakePeer gone;
    port = gone.port();
  }
  ASSERT_GT(port, 0);
  const auto agent = probe_running_agent(port);
  EXPECT_FALSE(agent.answered);
  EXPECT_FALSE(agent.shown);
}

// A text version is kept as sent, spaces included, while null or a missing member gives "". Other
// JSON turns into text: 3.0 keeps its ".0", true becomes "True", an array stays compact, and a
// number beyond 64 bits is not rounded. ok values of 1, "ya" and [0] count as truthy.
TEST(InstanceProbeTest, VersionMemberAsText) {
  struct Case {
    std::string health;
    std::string version;
  };
  const std::vector<Case> cases = {
      {R"({"ok":true,"version":"2.0.0-beta"})", "2.0.0-beta"},
      {R"({"ok":true,"version":" 1.4 "})", " 1.4 "},
      {R"({"ok":true,"version":""})", ""},
      {R"({"ok":true,"version":null})", ""},
      {R"({"ok":true})", ""},
      {R"({"ok":true,"version":2})", "2"},
      {R"({"ok":true,"version":1.5})", "1.5"},
      {R"({"ok":true,"version":3.0})", "3.0"},
      {R"({"ok":true,"version":true})", "True"},
      {R"({"ok":true,"version":[1,4]})", "[1,4]"},
      {R"({"ok":true,"version":99999999999999999999})", "99999999999999999999"},
      {R"({"ok":1,"version":"1.3"})", "1.3"},
      {R"({"ok":"ya","version":"1.3"})", "1.3"},
      {R"({"ok":[0],"version":"1.3"})", "1.3"},
  };
  FakePeer peer;
  ASSERT_GT(peer.port(), 0);
  for (const auto& c : cases) {
    peer.set_health({Answer::Kind::reply, 200, c.health});
    const auto agent = probe_running_agent(peer.port());
    EXPECT_TRUE(agent.answered) << c.health;
    EXPECT_TRUE(agent.shown) << c.health;
    EXPECT_EQ(agent.version, c.version) << c.health;
  }
}

// Only the /tampilkan status counts: anything below 400 is shown, even with an {"ok":false} body.
TEST(InstanceProbeTest, ShownOnlyForATampilkanStatusBelow400) {
  struct Case {
    int status;
    bool shown;
  };
  const std::vector<Case> cases = {{200, true}, {204, true}, {302, true}, {399, true},
                                   {400, false}, {403, false}, {404, false}, {500, false}};
  FakePeer peer;
  ASSERT_GT(peer.port(), 0);
  for (const auto& c : cases) {
    peer.set_tampilkan(Answer{Answer::Kind::reply, c.status, R"({"ok":false})"});
    const auto agent = probe_running_agent(peer.port());
    EXPECT_TRUE(agent.answered) << c.status;
    EXPECT_EQ(agent.shown, c.shown) << c.status;
  }
}

// A /tampilkan answer is judged by its status; a huge body behind it does not
// turn a shown window into "not shown".
TEST(InstanceProbeTest, TampilkanBodyIsNotRead) {
  FakePeer peer;
  ASSERT_GT(peer.port(), 0);
  // A body of 1 MiB of blanks.
  peer.set_tampilkan(Answer{Answer::Kind::reply, 200, std::string(1024 * 1024, ' ')});
  EXPECT_TRUE(probe_running_agent(peer.port()).shown);
}

TEST(InstanceProbeTest, HealthThatNeverFinishesIsNoAgentWithinTheLimit) {
  // Both kinds must come back within kGenerousBound (5 s), half the peer's 10 s give-up. For
  // trickle each read arrives within 100 ms, so only a limit on the whole request stops it.
  for (const auto kind : {Answer::Kind::hang, Answer::Kind::trickle}) {
    FakePeer peer;
    ASSERT_GT(peer.port(), 0);
    peer.set_health(unfinished(kind));
    service::RunningAgent agent;
    const auto took = time_of([&] { agent = probe_running_agent(peer.port()); });
    const char* name = kind == Answer::Kind::hang ? "hangs" : "trickles";
    EXPECT_FALSE(agent.answered) << name;
    EXPECT_FALSE(agent.shown) << name;
    EXPECT_LT(took, kGenerousBound) << name;
    EXPECT_EQ(peer.tampilkan_asks, 0) << name;
  }
}

// /health is the default current agent and only /tampilkan hangs. The version still comes through,
// but the window counts as not shown, and the probe returns within the bound.
TEST(InstanceProbeTest, TampilkanThatHangsIsNotShown) {
  FakePeer peer;
  ASSERT_GT(peer.port(), 0);
  peer.set_tampilkan(unfinished(Answer::Kind::hang));
  service::RunningAgent agent;
  const auto took = time_of([&] { agent = probe_running_agent(peer.port()); });
  EXPECT_TRUE(agent.answered);
  EXPECT_FALSE(agent.shown);
  EXPECT_EQ(agent.version, "1.4.0");
  EXPECT_LT(took, kGenerousBound);
}

TEST(InstanceProbeTest, AlreadyRunningText) {
  struct Case {
    std::string version;
    std::int64_t port;
    std::string text;
  };
  const std::string tail = ".\n\nTutup dulu agent lama itu (klik kanan ikonnya / tombol X), lalu buka lagi agent ini.";
  const std::vector<Case> cases = {
      {"1.4.0", 7778, "Print Agent versi 1.4.0 masih berjalan di port 7778" + tail},
      {"", 7778, "Print Agent versi lama masih berjalan di port 7778" + tail},
      {"True", 8080, "Print Agent versi True masih berjalan di port 8080" + tail},
  };
  // The version text is put in as given ("True" included), and an empty version gets fixed wording
  // instead.
  for (const auto& c : cases) EXPECT_EQ(service::already_running_text(c.version, c.port), c.text) << c.version;
}

}  // namespace
}  // namespace kirna::testing
