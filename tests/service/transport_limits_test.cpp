// The bounds of the HTTP transport, through a real client against the
// in-process server with test-sized limits: bodies over the limit (stated,
// chunked or inflated) are refused with 413 before they are read whole;
// bodies reach the app as sent whatever their type; slow and idle clients
// are cut off at their deadlines; a flood of connections neither locks out
// /health nor multiplies threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "service/bounded_body.h"
#include "service/connection_registry.h"
#include "service/envelopes.h"
#include "service/jobs_fixture.h"
#include "service/request_intake.h"
#include "service/served_app.h"
#include "service/raw_connection.h"

namespace kirna::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Every size below is derived from this 64 KiB body limit.
constexpr std::size_t kMaxBody = 64 * 1024;
constexpr const char* kOrigin = "https://pos.example.test";

service::ConnectionLimits test_limits() {
  service::ConnectionLimits limits;
  limits.max_body_bytes = kMaxBody;
  // 96 KiB is shared by all connections: one body at the limit plus half another, which the 503
  // test relies on.
  limits.max_buffered_body_bytes = kMaxBody + kMaxBody / 2;
  limits.max_connections = 8;
  limits.max_refused_connections = 4;
  limits.keep_alive_idle = 1000ms;
  // Idle and request deadlines of 1 s are what SlowClient expects its cut-offs to be near.
  limits.request_deadline = 1000ms;
  limits.refusal_deadline = 500ms;
  return limits;
}

// zlib's own stream (deflate) or the gzip wrapping of it.
std::string compress(const std::string& data, bool gzip) {
  // Per zlib, a windowBits of 31 (15 + 16) writes a gzip header and trailer, and 15 writes the
  // zlib wrapping. The output buffer is sized by deflateBound, so one Z_FINISH call finishes the
  // stream, and the string is then cut to total_out.
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Reads the Linux "Threads:" line from /proc/self/status. substr(8) drops the label and stoul
// skips the tab. It returns 0 when the line is absent.
std::size_t thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
  }
  return 0;
}

// Holds requests to /hold inside their handler until opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  bool open = false;

  // Each passer counts itself in and wakes waiters, then blocks until release. Once opened the
  // gate stays open, so later passers go straight through.
  void pass() {
    std::unique_lock lock(mutex);
    ++inside;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  // Returns false if fewer than n handlers are inside within 5 s, so a stuck test fails instead of
  // hanging.
  bool wait_inside(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return inside >= n; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Three routes are served. /health answers at once. /echo counts its calls and replies with the
// Content-Type and body size it saw, so a refused body shows as echoed_ == 0. /hold blocks in the
// gate.
class TransportLimits : public ::testing::Test {
 protected:
  TransportLimits() {
    app_.add_route({"GET"}, "/health", [](const service::Request&) { return service::api_ok({{"app", "x"}}); });
    app_.add_route({"POST"}, "/echo", [this](const service::Request& r) {
      ++echoed_;
      return service::api_ok({{"type", r.http.get_header_value("Content-Type")}, {"size", r.http.body.size()}});
    });
    app_.add_route({"POST"}, "/hold", [this](const service::Request&) {
      gate_.pass();
      return service::api_ok({});
    });
    served_ = std::make_unique<ServedApp>(app_, test_limits());
  }
  // The gate opens before the server is reset, so handlers blocked in pass() can return and the
  // server's stop and join can finish.
  ~TransportLimits() override {
    gate_.release();
    served_.reset();
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", served_->port());
    c.set_read_timeout(10, 0);
    return c;
  }
  void expect_health() const {
    auto health = client().Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
  }
  // Refusals must still carry these headers and echo kOrigin back; otherwise a browser page could
  // not read the status.
  static void expect_cross_origin_headers(const httplib::Response& res) {
    EXPECT_EQ(res.get_header_value("Access-Control-Allow-Private-Network"), "true");
    EXPECT_EQ(res.get_header_value("Access-Control-Allow-Origin"), kOrigin);
  }

  service::ServiceApp app_;
  // Atomic because handlers run on server threads while the test thread reads it.
  std::atomic<int> echoed_{0};
  Gate gate_;
  std::unique_ptr<ServedApp> served_;
};

// --- bodies over the limit ----------------------------------------------------

struct OversizeCase {
  const char* name;
  const char* coding;  // Content-Encoding, "" for none
  bool chunked;
  // A function pointer, so the large bodies are built in function statics only when a case runs,
  // not when the suite is instantiated.
  const std::string& (*body)();  // as sent; built when the case runs
};

class OversizedBody : public TransportLimits, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizedBody, IsRefusedWith413AndTheServerGoesOn) {
  const OversizeCase& c = GetParam();
  const std::string& body = c.body();
  // A compressed body must stay under the limit on the wire, so a 413 can come only from counting
  // the inflated bytes.
  if (*c.coding) {
    ASSERT_LT(body.size(), kMaxBody) << "a bomb must be read to be a bomb";
  }
  httplib::Headers headers{{"Origin", kOrigin}};
  if (*c.coding) headers.emplace("Content-Encoding", c.coding);
  auto http = client();
  // Chunked sending hands the body out in pieces of at most 8192 bytes. It signals done() once
  // offset reaches the end, so no Content-Length is ever stated.
  auto send_chunked = [&](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= body.size()) {
      sink.done();
      return true;
    }
    return sink.write(body.data() + offset, std::min<std::size_t>(8192, body.size() - offset));
  };
  auto res = c.chunked ? http.Post("/echo", headers, send_chunked, "application/json")
                       : http.Post("/echo", headers, body, "application/json");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 413);
  expect_cross_origin_headers(*res);
  // No call reached /echo, so the refusal came before the handler. The health check after it shows
  // the server still serves.
  EXPECT_EQ(echoed_, 0);
  expect_health();
}

// One byte over the limit, with its length stated in Content-Length.
const std::string& one_over() {
  static const std::string body(kMaxBody + 1, 'x');
  return body;
}
// 256 KiB, four times the limit, sent chunked so only counting while reading can catch it.
const std::string& four_times() {
  static const std::string body(4 * kMaxBody, 'x');
  return body;
}
// Bombs: some 32 KB (half the limit, so they are read) that inflate to
// 32 MiB, 512 times the limit.
const std::string& gzip_bomb() {
  static const std::string body = compress(std::string(32u * 1024 * 1024, '\0'), true);
  return body;
}
const std::string& deflate_bomb() {
  static const std::string body = compress(std::string(32u * 1024 * 1024, '\0'), false);
  return body;
}

INSTANTIATE_TEST_SUITE_P(Transport, OversizedBody,
                         ::testing::Values(OversizeCase{"StatedLength", "", false, one_over},
                                           OversizeCase{"Chunked", "", true, four_times},
                                           OversizeCase{"GzipBomb", "gzip", false, gzip_bomb},
                                           OversizeCase{"DeflateBomb", "deflate", false, deflate_bomb},
                                           OversizeCase{"ChunkedGzipBomb", "gzip", true, gzip_bomb}),
                         [](const auto& info) { return std::string(info.param.name); });

// A body of exactly kMaxBody is accepted, so the limit is inclusive.
TEST_F(TransportLimits, BodyAtTheLimitIsRead) {
  auto res = client().Post("/echo", std::string(kMaxBody, 'x'), "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(Json::parse(res->body)["size"], kMaxBody);
}

TEST_F(TransportLimits, BodiesBeyondWhatAllConnectionsMayHoldAreAnswered503) {
  // One body at the limit held inside a handler leaves room for half another.
  std::thread held([this] { client().Post("/hold", std::string(kMaxBody, 'x'), "text/plain"); });
  ASSERT_TRUE(gate_.wait_inside(1));
  // A second 64 KiB would bring the total to 128 KiB, past the 96 KiB budget. It is answered 503
  // with Retry-After 1 instead of being read.
  auto busy = client().Post("/echo", {{"Origin", kOrigin}}, std::string(kMaxBody, 'y'), "text/plain");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
  expect_cross_origin_headers(*busy);
  EXPECT_EQ(echoed_, 0);

  gate_.release();
  held.join();
  // Once the held request has finished and its budget is given back, the same body is read.
  auto later = client().Post("/echo", std::string(kMaxBody, 'y'), "text/plain");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->status, 200);
}

// --- bodies reach the app as sent --------------------------------------------

struct DeliveryCase {
  const char* name;
  std::string content_type;
  std::string coding;
  std::string body;  // as sent
  std::size_t size;  // as the app sees it
};

class BodyDelivery : public TransportLimits, public ::testing::WithParamInterface<DeliveryCase> {};

// The Content-Type reaches the handler unchanged, multipart or not. A coded body arrives inflated
// to its 1000 bytes. " GZIP " shows the coding is trimmed and read in any case, and identity
// passes through as sent.
TEST_P(BodyDelivery, ReachesTheAppWithItsTypeAndInflated) {
  const DeliveryCase& c = GetParam();
  httplib::Headers headers;
  if (!c.coding.empty()) headers.emplace("Content-Encoding", c.coding);
  auto res = client().Post("/echo", headers, c.body, c.content_type.c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  const Json reply = Json::parse(res->body);
  EXPECT_EQ(reply["type"], c.content_type);
  EXPECT_EQ(reply["size"], c.size);
}

const std::string kJsonText = R"({"items":[1,2,3]})";

INSTANTIATE_TEST_SUITE_P(
    Transport, BodyDelivery,
    ::testing::Values(
        DeliveryCase{"Multipart", "multipart/form-data; boundary=b", "", kJsonText, kJsonText.size()},
        DeliveryCase{"MultipartWithoutBoundary", "multipart/form-data", "", kJsonText, kJsonText.size()},
        DeliveryCase{"Gzip", "application/json", "gzip", compress(std::string(1000, 'a'), true), 1000},
        DeliveryCase{"GzipInCapitals", "application/json", " GZIP ", compress(std::string(1000, 'a'), true), 1000},
        DeliveryCase{"Deflate", "application/json", "deflate", compress(std::string(1000, 'a'), false), 1000},
        DeliveryCase{"Identity", "application/json", "identity", kJsonText, kJsonText.size()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportLimits, UnsupportedContentCodingIs415WithTheUsualHeaders) {
  // A coding the server does not decode, or a list of codings, is refused with 415 before the
  // handler, since echoed_ stays 0.
  for (const char* coding : {"compress", "zstd", "gzip, br"}) {
    SCOPED_TRACE(coding);
    auto res = client().Post("/echo", {{"Origin", kOrigin}, {"Content-Encoding", coding}}, "abc", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 415);
    expect_cross_origin_headers(*res);
  }
  EXPECT_EQ(echoed_, 0);
}

TEST_F(TransportLimits, BodyOfAMethodWithoutOneIsNeverTakenForTheNextRequest) {
  // The GET states a Content-Length that covers a whole POST. If that body were parsed as the next
  // request, /echo would run and a second status line would appear.
  const std::string smuggled = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
  RawConnection conn(served_->port());
  ASSERT_TRUE(conn.send("GET /health HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(smuggled.size()) +
                        "\r\n\r\n" + smuggled));
  ASSERT_TRUE(conn.closed_within(3s));
  // rfind with position 0 tests that the reply starts with a 200 status. Searching for "HTTP/1.1"
  // from index 1 finds any second reply.
  EXPECT_EQ(conn.received().rfind("HTTP/1.1 200", 0), 0u) << conn.received();
  EXPECT_NE(conn.received().find("Connection: close"), std::string::npos);
  EXPECT_EQ(conn.received().find("HTTP/1.1", 1), std::string::npos) << "one reply only";
  EXPECT_EQ(echoed_, 0);
}

// The agent's own endpoints: a multipart body is a body that is not JSON.
TEST_F(AgentFixture, MultipartBodyReachesTheEndpointsAsABodyThatIsNotJson) {
  const std::string job = R"({"job_id":"M1","printer":"dapur","raw":"QQ=="})";
  for (const std::string type : {"multipart/form-data; boundary=b", "multipart/form-data"}) {
    SCOPED_TRACE(type);
    const Answer print = post_text("/print", job, type);
    EXPECT_EQ(print.status, 400) << print.text;
    EXPECT_EQ(print.body["error"]["code"], "INVALID_JSON");
  }
  EXPECT_TRUE(documents().empty());
}

// --- slow and idle clients ---------------------------------------------------

struct SlowCase {
  const char* name;
  std::string opening;  // sent at once
  std::string trickle;  // then sent every 200 ms ("" = nothing)
};

class SlowClient : public TransportLimits, public ::testing::WithParamInterface<SlowCase> {};

// The opening goes out once. Then each turn sends the trickle, if there is one, and waits up to
// 200 ms for the server to close, for at most 5 s in all.
TEST_P(SlowClient, IsCutOffAtItsDeadline) {
  const SlowCase& c = GetParam();
  RawConnection conn(served_->port());
  ASSERT_TRUE(conn.connected());
  const auto start = std::chrono::steady_clock::now();
  if (!c.opening.empty()) {
    ASSERT_TRUE(conn.send(c.opening));
  }
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < 5s) {
    if (!c.trickle.empty()) conn.send(c.trickle);
    closed = conn.closed_within(200ms);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(closed) << "still open after 5 s" << conn.received().substr(0, 600);
  // The limits are 1 s; cut off by them, not at once.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 3000ms);
  EXPECT_EQ(echoed_, 0);
  expect_health();
}

// The cases are: no bytes at all; header lines that never end; a body short of its stated 1000
// bytes, growing one byte per 200 ms; and silence after a complete request has been answered.
INSTANTIATE_TEST_SUITE_P(
    Transport, SlowClient,
    ::testing::Values(SlowCase{"Idle", "", ""},
                      SlowCase{"HeaderLines", "POST /echo HTTP/1.1\r\nHost: x\r\n", "X-Slow: 1\r\n"},
                      SlowCase{"BodyBytes", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n", "x"},
                      SlowCase{"IdleAfterARequest", "GET /health HTTP/1.1\r\nHost: x\r\n\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- floods ------------------------------------------------------------------

TEST_F(TransportLimits, IdleFloodBeyondTheCapNeitherLocksOutHealthNorMultipliesThreads) {
  const service::ConnectionLimits limits = test_limits();
  const std::size_t threads_before = thread_count();
  std::size_t most_threads = threads_before;
  std::vector<std::unique_ptr<RawConnection>> flood;
  // 100 silent connections, far past 8 places plus 4 refusal places. The peak thread count is
  // sampled after each one opens.
  for (int i = 0; i < 100; ++i) {
    flood.push_back(std::make_unique<RawConnection>(served_->port()));
    ASSERT_TRUE(flood.back()->connected());
    most_threads = std::max(most_threads, thread_count());
  }
  // /health still gets through behind the flood, so a newcomer is not locked out by idle
  // connections.
  expect_health();
  // Every place, every refusal place and a few on their way out; a thread
  // counts until it has been joined, so the bound holds for the system's
  // threads too.
  EXPECT_LE(most_threads, threads_before + limits.max_connections + limits.max_refused_connections + 16);
  // Served connections never exceed the 8 places, however many arrive.
  EXPECT_LE(served_->server().served_connections(), limits.max_connections);
  // Once those cut off (and any refused) have gone, the places alone.
  std::this_thread::sleep_for(limits.refusal_deadline + 200ms);
  EXPECT_LE(thread_count(), threads_before + limits.max_connections + 1);
}

// Connections inside a handler are never cut off for a newcomer. With all 8 held in /hold, even a
// GET /health is answered 503 with Retry-After 1.
TEST_F(TransportLimits, WhenEveryConnectionIsInAHandlerANewOneIsAnswered503) {
  const std::size_t cap = test_limits().max_connections;
  std::vector<std::thread> held;
  for (std::size_t i = 0; i < cap; ++i) {
    held.emplace_back([this] { client().Post("/hold", "", "text/plain"); });
  }
  ASSERT_TRUE(gate_.wait_inside(static_cast<int>(cap)));

  auto busy = client().Get("/health", {{"Origin", kOrigin}});
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
  expect_cross_origin_headers(*busy);

  gate_.release();
  for (auto& t : held) t.join();
  expect_health();
}

// --- the header rules, one by one --------------------------------------------

// Connection threads start in any order; the place given up when all are
// kept for connections not yet started must be the oldest one's, never the
// newcomer's (a /health behind a flood was closed at once).
TEST(ConnectionRegistry, TheOldestNotYetStartedGivesUpItsPlace) {
  // Two places and one refusal place. Three reservations are made, and even the third is admitted
  // as served.
  service::ConnectionLimits limits;
  limits.max_connections = 2;
  limits.max_refused_connections = 1;
  service::ConnectionRegistry registry(limits);
  using Admission = service::ConnectionRegistry::Admission;
  const auto oldest = registry.reserve();
  const auto middle = registry.reserve();
  const auto newest = registry.reserve();
  ASSERT_EQ(newest.admission, Admission::served);
  // Enrolling in reverse order of reservation, newest and middle get a nonzero result and the
  // oldest gets 0: the oldest loses its place, not the newcomer.
  EXPECT_NE(registry.enroll(newest.ticket, -1), 0u);
  EXPECT_NE(registry.enroll(middle.ticket, -1), 0u);
  EXPECT_EQ(registry.enroll(oldest.ticket, -1), 0u);
  EXPECT_EQ(registry.served_count(), 2u);
  // Both places are taken by enrolled connections waiting outside a handler:
  // the next newcomer cuts one of them off rather than being refused.
  EXPECT_EQ(registry.reserve().admission, Admission::served);
  EXPECT_EQ(registry.served_count(), 1u);
}

TEST(RequestIntake, ContentCodingsAndLengths) {
  // An empty coding and identity, in any case, both give "", meaning nothing to decode. x-gzip
  // becomes gzip, and names are trimmed and lowercased. Lists and unknown names give nullopt.
  EXPECT_EQ(service::supported_content_coding(""), "");
  EXPECT_EQ(service::supported_content_coding("Identity"), "");
  EXPECT_EQ(service::supported_content_coding("x-gzip"), "gzip");
  EXPECT_EQ(service::supported_content_coding("\tBr "), "br");
  EXPECT_EQ(service::supported_content_coding("DEFLATE"), "deflate");
  EXPECT_EQ(service::supported_content_coding("gzip, gzip"), std::nullopt);
  EXPECT_EQ(service::supported_content_coding("brotli"), std::nullopt);

  // Surrounding blanks are allowed. The full 64-bit maximum is accepted and one more is an
  // overflow. Signs, exponents and the empty string are rejected.
  EXPECT_EQ(service::parse_content_length(" 42 "), 42u);
  EXPECT_EQ(service::parse_content_length("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(service::parse_content_length("18446744073709551616"), std::nullopt);
  EXPECT_EQ(service::parse_content_length("-1"), std::nullopt);
  EXPECT_EQ(service::parse_content_length("1e3"), std::nullopt);
  EXPECT_EQ(service::parse_content_length(""), std::nullopt);
}

TEST(BoundedBody, CountsWhatItAllocatesAndGivesItBack) {
  // One budget of 100 bytes is shared by every body. Each body also has its own 64-byte limit.
  service::BodyBudget budget(100);
  {
    service::BoundedBody first(64, budget);
    EXPECT_EQ(first.append("0123456789", 10), 0);
    EXPECT_EQ(budget.used(), 10u);
    EXPECT_EQ(first.append(std::string(20, 'x').data(), 20), 0);
    EXPECT_EQ(budget.used(), 30u);                                  // at least what is held, doubled while it grows
    // 30 held plus 35 would be 65, over this body's own 64, so 413. The rejected bytes are not
    // kept, and the text stays at 30.
    EXPECT_EQ(first.append(std::string(35, 'x').data(), 35), 413);  // 65 > 64
    EXPECT_EQ(first.text().size(), 30u);

    service::BoundedBody second(64, budget);
    EXPECT_EQ(second.reserve(64), 0);
    // 30 held by the first body plus 64 reserved by the second.
    EXPECT_EQ(budget.used(), 94u);
    service::BoundedBody third(64, budget);
    // Another 10 would make 104, over the shared 100, so 503 for reserve and append alike, with
    // nothing added.
    EXPECT_EQ(third.reserve(10), 503);
    EXPECT_EQ(third.append("0123456789", 10), 503);
    EXPECT_EQ(budget.used(), 94u);
  }
  // Destroying the bodies gives back everything they had counted.
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
}  // namespace kirna::testing
