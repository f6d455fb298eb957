// /printers, /print-bytes and /tampilkan on the agent's route table, served
// in-process, with a fake spooler and a recording window hook.
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/agent_routes.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "service/raw_connection.h"
#include "service/served_app.h"
#include "support/fake_spooler.h"

namespace kirna::testing {
namespace {

using Json = nlohmann::json;

// Records every hook call under one mutex, because handlers call it from server threads while the
// test thread reads. The getters return copies, so callers never hold the lock.
class RecordingHook : public service::WindowHook {
 public:
  struct Entry {
    std::string time, type, printer, info;
    // nullopt when the route passes no body, as /print-bytes does.
    std::optional<Json> raw_data;
  };
  void log(const std::string& message) override {
    std::lock_guard lock(mutex_);
    logs_.push_back(message);
  }
  void add_history(const std::string& time, const std::string& type, const std::string& printer,
                   const std::string& info, const std::optional<Json>& raw_data) override {
    std::lock_guard lock(mutex_);
    history_.push_back({time, type, printer, info, raw_data});
  }
  // Only counts calls; the /tampilkan tests compare this count before and after a request.
  void tampilkan() override {
    std::lock_guard lock(mutex_);
    ++shown_;
  }
  std::vector<std::string> logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
  }
  std::vector<Entry> history() const {
    std::lock_guard lock(mutex_);
    return history_;
  }
  int shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> logs_;
  std::vector<Entry> history_;
  int shown_ = 0;
};

// A spooler whose WritePrinter waits until released, like a network printer
// that does not answer.
class BlockingSpooler : public FakeSpooler {
 public:
  // Each write first counts itself as waiting and wakes wait_until_blocked, then sleeps until
  // release(). Only after that does the base class record the document, so nothing is recorded
  // while blocked.
  void write(platform::PrinterHandle h, std::string_view bytes) override {
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.notify_all();
      // The predicate guards against spurious wakeups and lets writes that start after release()
      // pass straight through.
      changed_.wait(lock, [this] { return released_; });
    }
    FakeSpooler::write(h, bytes);
  }
  // Waits at most 20 seconds for count writes to be blocked and returns false on timeout, so a
  // test fails instead of hanging.
  bool wait_until_blocked(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
};

// An app carrying only the agent routes, shared by the served tests and the direct handle() calls.
service::ServiceApp agent_app() {
  service::ServiceApp app;
  service::add_agent_routes(app);
  return app;
}

class RawPrintingTest : public ::testing::Test {
 protected:
  // Each test starts with receipt printer Kasir configured, a new spooler listing Kasir and Dapur,
  // and the recording hook installed.
  void SetUp() override {
    settings::Settings s;
    s.PRINTER_STRUK = "Kasir";
    settings::CFG.replace(s);
    use_spooler(std::make_unique<FakeSpooler>());
    service::set_gui_instance(hook_);
  }
  // The hook, spooler and configuration are process-wide, so each is reset here to keep one test
  // from leaking into the next.
  void TearDown() override {
    service::set_gui_instance(nullptr);
    platform::set_spooler(nullptr);
    settings::CFG.replace(settings::Settings{});
  }

  // Installs s as the platform spooler with the two default queues and keeps a raw pointer in
  // spooler_. The platform owns the object, so the pointer is only valid until the next
  // set_spooler call.
  template <class S>
  S* use_spooler(std::unique_ptr<S> s) {
    s->printers = {"Kasir", "Dapur"};
    S* raw = s.get();
    spooler_ = raw;
    platform::set_spooler(std::move(s));
    return raw;
  }

  std::shared_ptr<RecordingHook> hook_ = std::make_shared<RecordingHook>();
  FakeSpooler* spooler_ = nullptr;
  // Members are built in declaration order and destroyed in reverse, so app_ exists before served_
  // uses it and outlives it.
  service::ServiceApp app_ = agent_app();
  ServedApp served_{app_};
};

// --- /printers ---------------------------------------------------------------

TEST_F(RawPrintingTest, PrintersListsNamesInSpoolerOrder) {
  // Names come back in the spooler's order, unsorted, with spaces and dots kept.
  spooler_->printers = {"Zeta", "Alpha", "Kasir Lt.2"};
  auto res = served_.client()->Get("/printers");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"printers":["Zeta","Alpha","Kasir Lt.2"]})"));
}

// Every way of having no queues, including having no spooler at all, still answers 200 with an
// empty list rather than an error.
TEST_F(RawPrintingTest, PrintersIsAnEmptyListWhenNothingCanBeListed) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"no printers", [this] { spooler_->printers.clear(); }},
      {"enumeration fails", [this] { spooler_->enum_fails = true; }},
      {"no spooler", [] { platform::set_spooler(nullptr); }},
  };
  for (const auto& c : cases) {
    // A new spooler for each case undoes the previous case's change, including a removed spooler.
    use_spooler(std::make_unique<FakeSpooler>());
    c.arrange();
    auto res = served_.client()->Get("/printers");
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 200) << c.name;
    EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"printers":[]})")) << c.name;
  }
}

// --- /print-bytes ------------------------------------------------------------

struct BytesCase {
  std::string name;
  std::string body;  // sent as application/json unless content_type says otherwise
  // Written into the configuration before posting; an empty value leaves no default printer.
  std::string printer_struk = "Kasir";
  int status = 200;
  std::string message = {};   // expected "message" of an error reply
  std::string printer = {};   // where the document goes (on success)
  std::string doc_name = {};
  std::string bytes = {};
  std::string content_type = "application/json";
};

class PrintBytesTest : public RawPrintingTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(PrintBytesTest, Replies) {
  const BytesCase& c = GetParam();
  settings::CFG.set(&settings::Settings::PRINTER_STRUK, c.printer_struk);
  auto res = served_.client()->Post("/print-bytes", c.body, c.content_type.c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  const Json reply = Json::parse(res->body);
  const auto docs = spooler_->documents();

  if (c.status == 200) {
    EXPECT_EQ(reply, Json::parse(R"({"status":"success"})"));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].printer, c.printer);
    EXPECT_EQ(docs[0].name, c.doc_name);
    EXPECT_EQ(docs[0].bytes, c.bytes);
    // The title is the document name minus its fixed prefix, so a doc_title of "Tiket 7" yields
    // "Tiket 7" for the log line and the history info.
    const std::string title = c.doc_name.substr(std::string("KirnaPOS ").size());
    const std::string n = std::to_string(c.bytes.size());
    // For the two bytes of "SGk=", the log line ends in " · 2 byte" and the history info in " (2
    // byte)".
    EXPECT_EQ(hook_->logs(), std::vector<std::string>{"🖨️ " + title + " -> " + c.printer + " · " + n + " byte"});
    const auto history = hook_->history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].type, "bytes");
    EXPECT_EQ(history[0].printer, c.printer);
    EXPECT_EQ(history[0].info, title + " (" + n + " byte)");
    EXPECT_EQ(history[0].raw_data, std::nullopt);
    // time must be exactly two digits each for hours, minutes and seconds.
    EXPECT_TRUE(std::regex_match(history[0].time, std::regex(R"(\d\d:\d\d:\d\d)"))) << history[0].time;
  } else {
    EXPECT_EQ(reply, (Json{{"status", "error"}, {"message", c.message}}));
    EXPECT_TRUE(docs.empty());
    EXPECT_TRUE(hook_->history().empty());
    // A 400 is a rejection before any print attempt and logs nothing; every other error logs one
    // line carrying the message.
    if (c.status == 400) {
      EXPECT_TRUE(hook_->logs().empty());
    } else {
      EXPECT_EQ(hook_->logs(), std::vector<std::string>{"❌ Error: " + c.message});
    }
  }
  // Handles must be closed on every path, including a failed OpenPrinter.
  EXPECT_EQ(spooler_->open_handles(), 0);
}

const std::string kPrinterBytes("\x00\x1b\x40\x0c\xff", 5);  // "ABtADP8="

// printer_name overrides the configured printer. doc_title falls back to STRUK when missing or
// empty, and a number keeps its JSON text, so 12.0 stays 12.0. raw is used when bytes_b64 is
// empty. A non-JSON body or an empty array counts as no body. The printer check comes first, so
// "!!!" with no printer still gets the printer message. Input that decodes to no bytes is
// "kosong"; a decode failure is "bukan base64".
INSTANTIATE_TEST_SUITE_P(
    Table, PrintBytesTest,
    ::testing::Values(
        BytesCase{"default_printer_and_title", R"({"bytes_b64":"ABtADP8="})", "Kasir", 200, "", "Kasir", "KirnaPOS STRUK",
                  kPrinterBytes},
        BytesCase{"named_printer_and_title", R"({"printer_name":"Dapur","bytes_b64":"ABtADP8=","doc_title":"Tiket 7"})",
                  "Kasir", 200, "", "Dapur", "KirnaPOS Tiket 7", kPrinterBytes},
        BytesCase{"raw_when_bytes_b64_empty", R"({"bytes_b64":"","raw":"SGk="})", "Kasir", 200, "", "Kasir",
                  "KirnaPOS STRUK", "Hi"},
        BytesCase{"numeric_title", R"({"bytes_b64":"SGk=","doc_title":123})", "Kasir", 200, "", "Kasir", "KirnaPOS 123",
                  "Hi"},
        BytesCase{"float_title", R"({"bytes_b64":"SGk=","doc_title":12.0})", "Kasir", 200, "", "Kasir",
                  "KirnaPOS 12.0", "Hi"},
        BytesCase{"empty_title_defaults", R"({"bytes_b64":"SGk=","doc_title":""})", "Kasir", 200, "", "Kasir",
                  "KirnaPOS STRUK", "Hi"},
        BytesCase{"wrapped_base64", "{\"bytes_b64\":\"SGVs\\r\\nbG8=\"}", "Kasir", 200, "", "Kasir", "KirnaPOS STRUK",
                  "Hello"},
        BytesCase{"no_printer_anywhere", R"({"bytes_b64":"!!!"})", "", 400, "Printer struk belum disetting"},
        BytesCase{"no_printer_no_body", "", "", 400, "Printer struk belum disetting"},
        BytesCase{"not_base64_three_chars", R"({"bytes_b64":"YWJ"})", "Kasir", 400, "bytes_b64 bukan base64"},
        BytesCase{"not_base64_number", R"({"bytes_b64":5})", "Kasir", 400, "bytes_b64 bukan base64"},
        BytesCase{"only_outside_alphabet", R"({"bytes_b64":"!!!!"})", "Kasir", 400, "bytes_b64 kosong"},
        BytesCase{"nothing_given", R"({})", "Kasir", 400, "bytes_b64 kosong"},
        BytesCase{"not_json_is_no_body", R"({"bytes_b64":"SGk="})", "Kasir", 400, "bytes_b64 kosong", "", "", "",
                  "text/plain"},
        BytesCase{"empty_array_is_no_body", "[]", "Kasir", 400, "bytes_b64 kosong"},
        BytesCase{"body_not_an_object", "[1]", "Kasir", 500, "Body JSON harus berupa objek"},
        BytesCase{"printer_name_not_text", R"({"printer_name":7,"bytes_b64":"SGk="})", "Kasir", 500,
                  "printer_name harus berupa teks"},
        BytesCase{"unknown_printer", R"({"printer_name":"Hilang","bytes_b64":"SGk="})", "Kasir", 500,
                  "(1801, 'OpenPrinter', 'The printer name is invalid.')"}),
    [](const auto& info) { return info.param.name; });

// With no spooler the reply is a 500 whose message mentions the missing library, and that message
// is also logged as the only error line.
TEST_F(RawPrintingTest, PrintBytesWithoutSpoolerSaysTheLibraryIsMissing) {
  platform::set_spooler(nullptr);
  auto res = served_.client()->Post("/print-bytes", R"({"bytes_b64":"SGk="})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  const std::string message = Json::parse(res->body)["message"];
  EXPECT_NE(message.find("Library printing tidak tersedia"), std::string::npos) << message;
  EXPECT_EQ(hook_->logs(), std::vector<std::string>{"❌ Error: " + message});
}

// Success and failure both answer normally without a hook, and only the successful post leaves a
// document.
TEST_F(RawPrintingTest, WorksWithoutWindowHook) {
  service::set_gui_instance(nullptr);
  auto ok = served_.client()->Post("/print-bytes", R"({"bytes_b64":"SGk="})", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  auto failed = served_.client()->Post("/print-bytes", R"({"printer_name":"Hilang","bytes_b64":"SGk="})",
                                       "application/json");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(spooler_->documents().size(), 1u);
}

// A print stuck at the spooler holds _PRINT_LOCK: a second print waits
// behind it without reaching the spooler, while /health is answered at once.
TEST_F(RawPrintingTest, StuckSpoolerDelaysOnlyPrintsNotHealth) {
  // Replaces the default spooler and keeps a typed pointer for wait_until_blocked and release.
  auto* blocking = use_spooler(std::make_unique<BlockingSpooler>());
  auto post = [this](const std::string& title) {
    // Each post runs on its own thread with its own client, and a request that gets no answer
    // yields -1 so the assertion shows it.
    return std::async(std::launch::async, [this, title] {
      auto res = served_.client()->Post("/print-bytes", R"({"bytes_b64":"SGk=","doc_title":")" + title + R"("})",
                                        "application/json");
      return res ? res->status : -1;
    });
  };
  auto first = post("satu");
  // The second post starts only once the first is inside write, which fixes the order of the two
  // documents.
  ASSERT_TRUE(blocking->wait_until_blocked(1));
  auto second = post("dua");

  auto health = served_.client()->Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // A zero-length wait checks that the first print is still pending after /health has answered.
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // The second print is waiting for the lock, not at the spooler.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto calls = blocking->calls();
  // One OpenPrinter call after the pause shows the second request has not reached the spooler. A
  // fixed sleep can only show it did not get there within that time.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.starts_with("OpenPrinter"); }), 1);

  blocking->release();
  // Release lets the first write finish and frees the lock for the second, whose write then passes
  // straight through.
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  const auto docs = blocking->documents();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].name, "KirnaPOS satu");
  EXPECT_EQ(docs[1].name, "KirnaPOS dua");
}

// --- /tampilkan ----------------------------------------------------------------

TEST_F(RawPrintingTest, TampilkanFromLoopbackAsksTheHookToShowTheWindow) {
  auto res = served_.client()->Post("/tampilkan");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"ok":true})"));
  EXPECT_EQ(hook_->shown(), 1);
}

struct WireAnswer {
  int status = 0;
  std::string body;
};

// POST /tampilkan over a raw connection from `source` to `server`:port, so
// the server sees the chosen source address; nothing when the connection or
// the answer fails.
std::optional<WireAnswer> post_tampilkan_from(const std::string& source, const std::string& server, int port) {
  // Binding the source address first makes the server see that address. A failure to bind, connect
  // or send yields nullopt.
  RawConnection connection(source, server, port);
  if (!connection.connected()) return std::nullopt;
  if (!connection.send("POST /tampilkan HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n"
                       "Connection: close\r\n\r\n")) {
    return std::nullopt;
  }
  if (!connection.closed_within(std::chrono::seconds(20))) return std::nullopt;
  const std::string& text = connection.received();
  const auto head_end = text.find("\r\n\r\n");
  // Only an HTTP/1.1 status line followed by a complete header block is accepted. The status is
  // the three characters after "HTTP/1.1 ", and the body is everything after the blank line, taken
  // as is with no chunk decoding.
  if (text.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return std::nullopt;
  return WireAnswer{std::stoi(text.substr(9, 3)), text.substr(head_end + 4)};
}

// The whole 127.0.0.0/8 block reaches this machine, yet only the literal
// loopback addresses count as the agent's own desktop.
TEST_F(RawPrintingTest, TampilkanOverTheWireAdmitsOnlyTheLoopbackAddressItself) {
  struct Case {
    std::string source;
    int status;
    Json body;
    int shows;
  };
  const std::vector<Case> cases = {
      {"127.0.0.2", 403, {{"ok", false}}, 0},
      {"127.1.2.3", 403, {{"ok", false}}, 0},
      {"127.0.0.1", 200, {{"ok", true}}, 1},
  };
  for (const auto& c : cases) {
    // Comparing the shown count before and after isolates each case from the ones before it.
    const int before = hook_->shown();
    const auto answer = post_tampilkan_from(c.source, "127.0.0.1", served_.port());
    ASSERT_TRUE(answer) << c.source;
    EXPECT_EQ(answer->status, c.status) << c.source;
    EXPECT_EQ(Json::parse(answer->body), c.body) << c.source;
    EXPECT_EQ(hook_->shown() - before, c.shows) << c.source;
  }
}

TEST_F(RawPrintingTest, TampilkanOverIpv6LoopbackShowsTheWindow) {
  // A separate server listening on ::1. bind_any_port gives a port of zero or less when ::1 cannot
  // be bound, and the test is then skipped.
  service::HttpServer server(app_);
  const int port = server.bind_any_port("::1");
  if (port <= 0) GTEST_SKIP() << "this machine has no IPv6 loopback";
  std::thread serving([&server] { server.serve(); });
  const auto answer = post_tampilkan_from("::1", "::1", port);
  // The server is stopped and the thread joined before the assertions; a failed ASSERT would
  // otherwise leave a joinable std::thread and end the process.
  server.stop();
  serving.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(Json::parse(answer->body), Json::parse(R"({"ok":true})"));
  EXPECT_EQ(hook_->shown(), 1);
}

// The rule compares the caller's address text exactly: a mapped or link-local
// form, or no address at all, is not the loopback caller.
TEST_F(RawPrintingTest, TampilkanAdmitsExactlyTheTwoLoopbackTexts) {
  // Passes hand-built requests straight to app_.handle, so remote_addr can be any text, including
  // forms no socket would report.
  struct Case {
    std::string remote_addr;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"10.0.0.5", false},         {"192.168.1.20", false}, {"::ffff:127.0.0.1", false},
      {"fe80::1", false},          {"", false},             {"127.0.0.2", false},
      {"127.0.0.1 ", false},       {"127.0.0.1", true},     {"::1", true},
  };
  for (const auto& c : cases) {
    httplib::Request req;
    req.method = "POST";
    req.path = "/tampilkan";
    req.remote_addr = c.remote_addr;
    const int before = hook_->shown();
    const service::Reply reply = app_.handle(req);
    // A refusal is 403 with ok false and no show; an admission is 200 with ok true and exactly one
    // show.
    EXPECT_EQ(reply.status, c.admitted ? 200 : 403) << "'" << c.remote_addr << "'";
    EXPECT_EQ(Json::parse(reply.body), Json({{"ok", c.admitted}})) << "'" << c.remote_addr << "'";
    EXPECT_EQ(hook_->shown() - before, c.admitted ? 1 : 0) << "'" << c.remote_addr << "'";
  }
}

}  // namespace
}  // namespace kirna::testing
