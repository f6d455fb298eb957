// The service frame through a real HTTP client: routing by method and path,
// the server's own OPTIONS, 404/405/500 pages, the token guard, the
// cross-origin and private-network headers on every kind of response, and
// lenient/strict JSON bodies.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/envelopes.h"
#include "service/json_body.h"
#include "service/service_app.h"
#include "settings/config.h"
#include "service/served_app.h"

namespace kirna::testing {
namespace {

using service::Guard;
using service::Reply;
using service::Request;
using Json = nlohmann::json;

// Stored in SetUp and presented by most requests; its mixed case lets the case-sensitivity case
// differ by one letter.
constexpr const char* kToken = "t0ken-Rahasia";

// An app shaped like the agent's table: a token route that lists OPTIONS, a
// GET route, a parameter route, a plain POST route, and routes that fail.
service::ServiceApp make_app() {
  // Routes with and without the token guard, with and without OPTIONS listed, so each answer path
  // of the frame is reached.
  service::ServiceApp app;
  // Unguarded and without OPTIONS listed: the server answers OPTIONS itself with an Allow list.
  app.add_route({"GET"}, "/health", [](const Request&) { return service::api_ok({{"app", "x"}}); });
  // Guarded and listing OPTIONS, so an OPTIONS request gets 204 with no token check.
  app.add_route({"POST", "OPTIONS"}, "/print", [](const Request&) { return service::api_ok({{"printed", true}}); },
                Guard::token);
  // <job_id> captures one path segment, which the handler reads from path_params.
  app.add_route({"GET", "OPTIONS"}, "/jobs/<job_id>",
                [](const Request& r) { return service::api_ok({{"job_id", r.path_params.at("job_id")}}); },
                Guard::token);
  // The root path is guarded too; the token renewal test uses it.
  app.add_route({"GET", "OPTIONS"}, "/", [](const Request&) { return service::api_ok({{"root", true}}); },
                Guard::token);
  // strict_json_body throws BodyError on a body it refuses, and the route turns that into a legacy
  // 500 carrying the message.
  app.add_route({"POST"}, "/print-raw", [](const Request& r) {
    try {
      return service::legacy_ok({{"body", service::strict_json_body(r.http)}});
    } catch (const service::BodyError& e) {
      return service::legacy_error(500, e.what());
    }
  });
  app.add_route({"POST"}, "/lenient", [](const Request& r) {
    auto body = service::lenient_json_body(r.http);
    return service::api_ok({{"body", body ? *body : Json("<none>")}});
  });
  // Both throwing routes reach the frame's own failure page: one throws a std::exception, the
  // other an int.
  app.add_route({"GET"}, "/throws", [](const Request&) -> Reply { throw std::runtime_error("boom"); });
  app.add_route({"POST"}, "/throws-other", [](const Request&) -> Reply { throw 42; });
  return app;
}

class FrameTest : public ::testing::Test {
 protected:
  // Each test starts with kToken as the only setting that differs from the defaults.
  void SetUp() override {
    settings::Settings s;
    s.API_TOKEN = kToken;
    settings::CFG.replace(s);
  }
  // Restores the default settings so the token does not carry into later tests.
  void TearDown() override { settings::CFG.replace(settings::Settings{}); }

  // app_ is declared before served_ because served_ is built from it and members are built in
  // declaration order.
  service::ServiceApp app_ = make_app();
  ServedApp served_{app_};
};

struct RouteCase {
  std::string method;
  std::string path;
  int status;
  std::string allow = {};       // expected Allow header, "" = must be absent
  bool generic_page = false;    // the server's HTML page
  std::string body_has = {};    // a piece of the body
};

class RoutingTest : public FrameTest, public ::testing::WithParamInterface<RouteCase> {};

// The token goes with every request, so guarded routes are judged on method and path, not on the
// guard.
TEST_P(RoutingTest, AnswersByMethodAndPath) {
  const RouteCase& c = GetParam();
  httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kToken}};
  httplib::Request req;
  req.method = c.method;
  req.path = c.path;
  req.headers = headers;
  // POST and PUT get a small JSON body.
  if (c.method == "POST" || c.method == "PUT") {
    req.body = "{}";
    req.set_header("Content-Type", "application/json");
  }
  auto res = served_.client()->send(req);
  ASSERT_TRUE(res) << c.method << " " << c.path;
  EXPECT_EQ(res->status, c.status) << c.method << " " << c.path;
  if (c.allow.empty()) {
    EXPECT_FALSE(res->has_header("Allow"));
  } else {
    EXPECT_EQ(res->get_header_value("Allow"), c.allow);
  }
  if (c.generic_page) {
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
  }
  // HEAD answers and the frame's OPTIONS answers carry no body; the generic pages do.
  if (c.method == "HEAD" || (c.method == "OPTIONS" && !c.generic_page)) {
    EXPECT_EQ(res->body, "");
  }
  if (!c.body_has.empty()) {
    EXPECT_NE(res->body.find(c.body_has), std::string::npos) << res->body;
  }
}

// Allow lists the route's methods in alphabetical order, with OPTIONS in every case here and HEAD
// wherever GET is. The guarded /print refuses GET with 405 even with a valid token, and "%20" in a
// parameter arrives decoded. A trailing slash or an extra segment matches no route.
INSTANTIATE_TEST_SUITE_P(
    Frame, RoutingTest,
    ::testing::Values(
        RouteCase{"GET", "/health", 200, "", false, R"("ok":true)"},
        RouteCase{"HEAD", "/health", 200, ""},
        RouteCase{"POST", "/health", 405, "GET, HEAD, OPTIONS", true, "Method Not Allowed"},
        RouteCase{"PUT", "/health", 405, "GET, HEAD, OPTIONS", true},
        RouteCase{"DELETE", "/print-raw", 405, "OPTIONS, POST", true},
        // The server's own OPTIONS for routes that do not list it.
        RouteCase{"OPTIONS", "/health", 200, "GET, HEAD, OPTIONS"},
        RouteCase{"OPTIONS", "/print-raw", 200, "OPTIONS, POST"},
        // Token routes that list OPTIONS answer 204 without looking at the token.
        RouteCase{"OPTIONS", "/print", 204, ""},
        RouteCase{"GET", "/print", 405, "OPTIONS, POST", true},
        RouteCase{"GET", "/jobs/JOB-1", 200, "", false, R"("job_id":"JOB-1")"},
        RouteCase{"GET", "/jobs/a%20b", 200, "", false, R"("job_id":"a b")"},
        // <job_id> is exactly one non-empty segment.
        RouteCase{"GET", "/jobs/a/b", 404, "", true, "Not Found"},
        RouteCase{"GET", "/jobs/", 404, "", true},
        RouteCase{"GET", "/", 200, "", false, R"("root":true)"},
        RouteCase{"GET", "/health/", 404, "", true},
        RouteCase{"GET", "/nothing-here", 404, "", true},
        RouteCase{"POST", "/nothing-here", 404, "", true},
        RouteCase{"OPTIONS", "/nothing-here", 404, "", true}));

TEST_F(FrameTest, UncaughtFailureGivesGenericPageAndNextRequestIsServed) {
  // A separate client with keep-alive, so the failing and the following requests share one
  // connection.
  httplib::Client client("127.0.0.1", served_.port());
  client.set_keep_alive(true);  // the next request on the same connection
  for (int round = 0; round < 2; ++round) {
    auto failed = client.Get("/throws");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_NE(failed->body.find("Internal Server Error"), std::string::npos);
    // The private-network header is present even on the failure page.
    EXPECT_EQ(failed->get_header_value("Access-Control-Allow-Private-Network"), "true");

    // A thrown value that is not a std::exception also ends in 500.
    auto other = client.Post("/throws-other", "", "text/plain");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 500);

    // The same connection still serves the next request; the second round checks that the first
    // left it usable.
    auto next = client.Get("/health");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
  }
}

TEST_F(FrameTest, BodilessPostIsAnEmptyBodyNotABadRequest) {
  // A POST without Content-Length (like curl -X POST) has an empty body.
  httplib::Request req;
  req.method = "POST";
  req.path = "/lenient";
  auto res = served_.client()->send(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The lenient reader reports no body rather than a parse failure.
  EXPECT_EQ(Json::parse(res->body)["body"], "<none>");
}

// --- cross-origin and private-network headers --------------------------------

struct CorsCase {
  std::string name;
  std::string method;
  std::string path;
  int status;
};

class CorsTest : public FrameTest, public ::testing::WithParamInterface<CorsCase> {};

// Every kind of response must carry exactly one private-network header, echo the Origin, add Vary:
// Origin and send no credentials header.
TEST_P(CorsTest, EveryResponseAdmitsTheOriginAndPrivateNetwork) {
  const CorsCase& c = GetParam();
  httplib::Request req;
  req.method = c.method;
  req.path = c.path;
  req.set_header("Origin", "https://pos.example.test");
  if (c.method == "POST") {
    req.body = "x";
    req.set_header("Content-Type", "text/plain");
  }
  auto res = served_.client()->send(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Private-Network"), "true");
  // Counting catches a duplicated header, which a single get of the value would not show.
  EXPECT_EQ(res->get_header_value_count("Access-Control-Allow-Private-Network"), 1u);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "https://pos.example.test");
  EXPECT_EQ(res->get_header_value("Vary"), "Origin");
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Credentials"));
}

// Covers each source of a response: a handler, the guard's 401, the 404 and 405 pages, an uncaught
// failure, a guarded OPTIONS, the server's own OPTIONS, and a legacy error from the strict reader
// refusing text/plain.
INSTANTIATE_TEST_SUITE_P(Frame, CorsTest,
                         ::testing::Values(CorsCase{"ok", "GET", "/health", 200},
                                           CorsCase{"unauthorized", "POST", "/print", 401},
                                           CorsCase{"not_found", "GET", "/nope", 404},
                                           CorsCase{"method_not_allowed", "POST", "/health", 405},
                                           CorsCase{"server_error", "GET", "/throws", 500},
                                           CorsCase{"token_options", "OPTIONS", "/print", 204},
                                           CorsCase{"server_options", "OPTIONS", "/print-raw", 200},
                                           CorsCase{"legacy_error", "POST", "/print-raw", 500}),
                         [](const auto& info) { return info.param.name; });

TEST_F(FrameTest, PreflightIsAnsweredWithTheAskedMethodAndHeaders) {
  // One route that lists OPTIONS (204) and one that relies on the server's OPTIONS (200); both
  // must answer a preflight alike.
  for (const std::string path : {"/print", "/print-raw"}) {
    httplib::Request req;
    req.method = "OPTIONS";
    req.path = path;
    req.set_header("Origin", "https://erp.example.test");
    req.set_header("Access-Control-Request-Method", "POST");
    req.set_header("Access-Control-Request-Headers", "authorization, content-type, x-api-token");
    auto res = served_.client()->send(req);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, path == "/print" ? 204 : 200) << path;
    EXPECT_EQ(res->body, "");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "https://erp.example.test");
    // The requested method and headers come back as sent, not replaced by the route's method list.
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "POST");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "authorization, content-type, x-api-token");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Private-Network"), "true");
  }
}

TEST_F(FrameTest, RequestRefusedByTheTransportStillCarriesPrivateNetworkHeader) {
  // A request target far over the transport's limit is refused before
  // routing; the answer still gets the headers and a page.
  auto res = served_.client()->Get(("/" + std::string(20000, 'a')).c_str());
  ASSERT_TRUE(res);
  EXPECT_GE(res->status, 400);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Private-Network"), "true");
  EXPECT_FALSE(res->body.empty());
}

// --- the token guard ---------------------------------------------------------

struct TokenCase {
  std::string name;
  // The token put into the settings before the request.
  std::string stored;
  httplib::Headers headers;
  std::string query;  // appended to the path
  int status;
};

class TokenTest : public FrameTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, GuardsTokenRoutes) {
  const TokenCase& c = GetParam();
  // Each case stores its own token, overriding kToken from SetUp.
  settings::CFG.set(&settings::Settings::API_TOKEN, c.stored);
  // /jobs/J1 is a guarded GET route, so 200 or 401 depends on the guard alone.
  auto res = served_.client()->Get(("/jobs/J1" + c.query).c_str(), c.headers);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  if (c.status == 401) {
    const Json body = Json::parse(res->body);
    // The 401 body is compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(body, Json::parse(R"({"ok":false,"error":{"code":"UNAUTHORIZED","message":"Token salah atau tidak ada"}})"));
  }
}

// A short name that keeps each case on one line.
const std::string T = kToken;

// The Bearer scheme matches in any letter case but needs a blank after it; blanks around a
// presented token are dropped, in the query after percent-decoding; the token itself must match in
// full and in case. Sources go Bearer, then X-Api-Token, then the query, an empty one falling
// through and the first non-empty one deciding. An empty stored token refuses everything, and
// non-ASCII text never passes.
INSTANTIATE_TEST_SUITE_P(
    Frame, TokenTest,
    ::testing::Values(
        TokenCase{"bearer", T, {{"Authorization", "Bearer " + T}}, "", 200},
        TokenCase{"bearer_capitals", T, {{"Authorization", "BEARER " + T}}, "", 200},
        TokenCase{"bearer_blanks_around", T, {{"Authorization", "bearer    " + T + "  "}}, "", 200},
        TokenCase{"x_api_token_blanks_around", T, {{"X-Api-Token", "  " + T + " "}}, "", 200},
        TokenCase{"query", T, {}, "?token=" + T, 200},
        TokenCase{"query_blanks_around", T, {}, "?token=%20" + T + "%20", 200},
        TokenCase{"missing", T, {}, "", 401},
        TokenCase{"wrong", T, {{"X-Api-Token", "t0ken-rahasia"}}, "", 401},
        TokenCase{"prefix_only", T, {{"X-Api-Token", T.substr(0, 5)}}, "", 401},
        TokenCase{"longer", T, {{"X-Api-Token", T + "x"}}, "", 401},
        TokenCase{"basic_scheme_skipped", T, {{"Authorization", "Basic " + T}}, "", 401},
        TokenCase{"no_blank_after_bearer", T, {{"Authorization", "Bearer" + T}}, "", 401},
        // A bearer of blanks alone is skipped; X-Api-Token is used.
        TokenCase{"empty_bearer_falls_through", T, {{"Authorization", "Bearer   "}, {"X-Api-Token", T}}, "", 200},
        // Bearer wins over the others when it is present.
        TokenCase{"bearer_first", T, {{"Authorization", "Bearer wrong"}, {"X-Api-Token", T}}, "", 401},
        // Blanks around a header value are not part of it in HTTP: a header
        // of blanks alone arrives empty and the query parameter is used.
        // (The blanks rule itself is in token_check_test.cpp.)
        TokenCase{"empty_header_falls_through", T, {{"X-Api-Token", ""}}, "?token=" + T, 200},
        // Without a stored token nothing passes, an empty token included.
        TokenCase{"stored_empty_empty_presented", "", {{"X-Api-Token", ""}}, "?token=", 401},
        TokenCase{"stored_empty_blank_presented", "", {{"X-Api-Token", " "}}, "", 401},
        TokenCase{"stored_empty_anything", "", {{"Authorization", "Bearer x"}}, "", 401},
        // Text outside ASCII is never let through.
        TokenCase{"non_ascii_presented", "caf\xC3\xA9", {}, "?token=caf%C3%A9", 401},
        TokenCase{"non_ascii_query_vs_ascii", T, {}, "?token=" + T + "%C3%A9", 401}),
    [](const auto& info) { return info.param.name; });

TEST_F(FrameTest, RenewedTokenAppliesFromTheNextRequest) {
  auto client = served_.client();
  httplib::Headers old_token = {{"X-Api-Token", kToken}};
  // The first request shows the old token worked before the change.
  ASSERT_EQ(client->Get("/", old_token)->status, 200);
  settings::CFG.set(&settings::Settings::API_TOKEN, std::string("baru-123"));
  // The new token is read on the next request, with no restart of the served app.
  EXPECT_EQ(client->Get("/", old_token)->status, 401);
  EXPECT_EQ(client->Get("/", {{"X-Api-Token", "baru-123"}})->status, 200);
  // The unguarded route answers whether or not a token is stored.
  EXPECT_EQ(client->Get("/health")->status, 200);  // no token needed
  settings::CFG.set(&settings::Settings::API_TOKEN, std::string());
  EXPECT_EQ(client->Get("/health")->status, 200);
}

// --- JSON bodies -------------------------------------------------------------

struct BodyCase {
  std::string name;
  std::string content_type;
  std::string body;
  Json lenient;       // "<none>" when no body
  // Whether strict_json_body accepts the body, seen as a legacy "success" reply.
  bool strict_ok;
};

class BodyTest : public FrameTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyTest, LenientAndStrictReading) {
  const BodyCase& c = GetParam();
  auto client = served_.client();

  // The same body goes to both readers so their answers can be compared case by case.
  auto lenient = client->Post("/lenient", c.body, c.content_type.c_str());
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->status, 200);
  EXPECT_EQ(Json::parse(lenient->body)["body"], c.lenient);

  auto strict = client->Post("/print-raw", c.body, c.content_type.c_str());
  ASSERT_TRUE(strict);
  const Json reply = Json::parse(strict->body);
  if (c.strict_ok) {
    EXPECT_EQ(strict->status, 200);
    EXPECT_EQ(reply["status"], "success");
  } else {
    // The strict reader's refusal comes back as the legacy 500 with a non-empty message.
    EXPECT_EQ(strict->status, 500);
    EXPECT_EQ(reply["status"], "error");
    EXPECT_FALSE(reply["message"].get<std::string>().empty());
  }
}

// A body counts as JSON only under application/json or a +json type, matched in any letter case
// and with parameters ignored; "application/jsonx", form and multipart types are refused whatever
// the body. Empty text, malformed JSON or invalid UTF-8 gives the lenient reader no body and the
// strict reader an error; null is the one body on which the two readers differ.
INSTANTIATE_TEST_SUITE_P(
    Frame, BodyTest,
    ::testing::Values(
        BodyCase{"json", "application/json", R"({"a":1})", Json{{"a", 1}}, true},
        BodyCase{"json_charset", "application/json; charset=utf-8", R"({"a":"é"})", Json{{"a", "é"}}, true},
        BodyCase{"json_upper_case", "Application/JSON", "[1]", Json{1}, true},
        BodyCase{"plus_json", "application/vnd.kirna+json", "5", 5, true},
        BodyCase{"plus_json_params", "application/ld+json;profile=x", R"("s")", "s", true},
        BodyCase{"text_plain", "text/plain", R"({"a":1})", "<none>", false},
        BodyCase{"form", "application/x-www-form-urlencoded", R"({"a":1})", "<none>", false},
        BodyCase{"multipart", "multipart/form-data; boundary=xyz", R"({"a":1})", "<none>", false},
        BodyCase{"multipart_no_boundary", "multipart/form-data", R"({"a":1})", "<none>", false},
        BodyCase{"multipart_parts", "multipart/form-data; boundary=xyz",
                 "--xyz\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n{}\r\n--xyz--\r\n", "<none>", false},
        BodyCase{"json_suffix_only", "application/jsonx", R"({"a":1})", "<none>", false},
        BodyCase{"not_json", "application/json", "{a:1}", "<none>", false},
        BodyCase{"empty", "application/json", "", "<none>", false},
        BodyCase{"invalid_utf8", "application/json", "{\"a\":\"\xC3\x28\"}", "<none>", false},
        // null is JSON: the lenient reading counts it as no body.
        BodyCase{"null", "application/json", "null", "<none>", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kirna::testing
