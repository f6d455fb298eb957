// The print jobs API through a real HTTP client: /status, /print step by
// step, /drawer and /jobs.
#include <algorithm>
#include <regex>

#include "render/fixed_sequences.h"
#include "render/ticket.h"
#include "service/jobs_api.h"
#include "service/spool_raw.h"
#include "service/jobs_fixture.h"

namespace kirna::testing {
namespace {

using nlohmann::json;

// Member names of a JSON object; used to count the members of a job entry.
std::vector<std::string> keys(const json& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

// Ordered key list (nlohmann::json sorts keys; re-read the text with
// ordered_json to see the order on the wire).
std::vector<std::string> wire_keys(const std::string& text) {
  std::vector<std::string> out;
  // ordered_json keeps members in the order they appear in the text, so the checks cover the order
  // the server wrote them in.
  const auto parsed = nlohmann::ordered_json::parse(text);
  for (const auto& [k, v] : parsed.items()) out.push_back(k);
  return out;
}

class JobsApi : public AgentFixture {};

TEST_F(JobsApi, StatusListsTheDirectoryAndTheCurrentPort) {
  // PORT is changed after the server started: /status reports the configured value 9123, while
  // requests still reach the port it is serving on.
  settings::CFG.set(&settings::Settings::PORT, std::int64_t{9123});  // changed after start: only reported
  // "/" gives the same answer as "/status".
  for (const char* path : {"/status", "/"}) {
    SCOPED_TRACE(path);
    const Answer a = get(path);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(wire_keys(a.text),
              (std::vector<std::string>{"ok", "app", "version", "platform", "port", "bind", "printers"}));
    EXPECT_EQ(a.body["app"], settings::APP_NAME);
    EXPECT_EQ(a.body["version"], settings::APP_VERSION);
    EXPECT_EQ(a.body["platform"], "linux");
    EXPECT_EQ(a.body["port"], 9123);
    EXPECT_EQ(a.body["bind"], "0.0.0.0");
    std::vector<std::string> aliases;
    for (const auto& p : a.body["printers"]) aliases.push_back(p["alias"]);
    // The aliases appear in the fixture's configuration order, disabled bar included.
    EXPECT_EQ(aliases, (std::vector<std::string>{"kasir", "dapur", "bar", "invoice"}));
    // The second entry checked in full; connection is a text built from the connection type and
    // the system printer name.
    EXPECT_EQ(a.body["printers"][1],
              json::parse(R"({"id":"dapur","alias":"dapur","name":"Dapur-Q","enabled":true,"connectionType":"WINDOWS",)"
                          R"("connection":"Windows · Dapur-Q","paperWidthMm":58,"charsPerLine":32})"));
  }
}

TEST_F(JobsApi, EveryRouteNeedsTheToken) {
  // A client without the token; every route must refuse it with 401 before doing anything, and
  // nothing is spooled.
  auto anonymous = make_client(false);
  for (const char* path : {"/status", "/", "/jobs", "/jobs/x"}) {
    EXPECT_EQ(get(path, anonymous.get()).status, 401) << path;
  }
  for (const char* path : {"/print", "/drawer"}) {
    const Answer a = post(path, json{{"raw", "AAAA"}}, anonymous.get());
    EXPECT_EQ(a.status, 401) << path;
    EXPECT_EQ(a.body["error"]["code"], "UNAUTHORIZED");
  }
  EXPECT_TRUE(documents().empty());
}

TEST_F(JobsApi, PrintSpoolsEachCopyRecordsSuccessAndLogsAfterTheLock) {
  // "DAPUR" finds alias dapur despite the case. The raw text has line breaks in it, yet the
  // document has just 3 bytes, so those breaks are skipped when decoding.
  const Answer a = post("/print", json{{"job_id", "J-1"}, {"printer", "DAPUR"}, {"raw", "G0A\nK\r\n"}, {"copies", 2}});
  ASSERT_EQ(a.status, 200) << a.text;
  EXPECT_EQ(wire_keys(a.text), (std::vector<std::string>{"ok", "job_id", "status", "printer", "duration_ms"}));
  EXPECT_EQ(a.body["ok"], true);
  EXPECT_EQ(a.body["status"], "SUCCESS");
  EXPECT_EQ(a.body["printer"], "Dapur-Q");
  EXPECT_TRUE(a.body["duration_ms"].is_number_integer());

  const auto docs = documents();
  ASSERT_EQ(docs.size(), 2u);
  // copies 2 spools two identical documents under one document name.
  for (const auto& d : docs) {
    EXPECT_EQ(d.printer, "Dapur-Q");
    EXPECT_EQ(d.name, "Kirna receipt J-1");
    EXPECT_EQ(d.bytes, std::string("\x1b\x40\x0a", 3));
  }
  // One log line per job, not per copy, with the byte count of one copy. The second check says the
  // log call came after the print lock was let go.
  EXPECT_EQ(hook_->logs(), (std::vector<std::string>{"🖨️ RECEIPT (DAPUR) -> Dapur-Q · 3 byte"}));
  EXPECT_FALSE(hook_->log_saw_print_lock_held());

  // The registry record repeats the result, adds type (receipt when none is sent) and a
  // second-precision timestamp without a zone, and keeps the response's duration_ms.
  const Answer rec = get("/jobs/J-1");
  ASSERT_EQ(rec.status, 200);
  EXPECT_EQ(wire_keys(rec.text),
            (std::vector<std::string>{"ok", "job_id", "status", "printer", "type", "at", "duration_ms"}));
  EXPECT_EQ(rec.body["type"], "receipt");
  EXPECT_EQ(rec.body["duration_ms"], a.body["duration_ms"]);
  EXPECT_TRUE(std::regex_match(rec.body["at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
}

TEST_F(JobsApi, AFailedCopyFailsTheJobWithItsClassAndARetryPrintsAgain) {
  // From now on the fixture's spooler fails WritePrinter on Lain-Q with code 21; "lain-q" resolves
  // to the system's spelling.
  spooler_->fail("Lain-Q", {"WritePrinter", 21, "The device is not ready."});
  const json job{{"job_id", "J-2"}, {"printer", "lain-q"}, {"content", "Meja 4"}, {"type", "kitchen"}};
  const Answer a = post("/print", job);
  ASSERT_EQ(a.status, 200);
  const std::string failure = "(21, 'WritePrinter', 'The device is not ready.')";
  EXPECT_EQ(wire_keys(a.text), (std::vector<std::string>{"ok", "job_id", "status", "printer", "duration_ms", "error"}));
  EXPECT_EQ(a.body["ok"], false);
  EXPECT_EQ(a.body["status"], "FAILED");
  EXPECT_EQ(a.body["printer"], "Lain-Q");  // spelled as the system spells it
  // Code 21 from WritePrinter is classed PRINTER_OFFLINE, and the message is the failure as (code,
  // 'call', 'text').
  EXPECT_EQ(a.body["error"], (json{{"code", "PRINTER_OFFLINE"}, {"message", failure}}));
  EXPECT_EQ(hook_->logs(), (std::vector<std::string>{"❌ KITCHEN -> Lain-Q: " + failure}));
  EXPECT_EQ(get("/jobs/J-2").body["error"], a.body["error"]);
  // The failed write still leaves no printer handle open.
  EXPECT_EQ(spooler_->open_handles(), 0);

  // A failed job is not a duplicate: the same id is tried again.
  const Answer again = post("/print", job);
  EXPECT_EQ(again.body["status"], "FAILED");
  EXPECT_FALSE(again.body.contains("duplicate"));
  const auto calls = spooler_->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "WritePrinter Lain-Q failed"), 2);
}

TEST_F(JobsApi, TheSameJobIdIsPrintedOnceUnlessForced) {
  // A numeric job_id is kept as the text "42". With no printer given, the receipt printer Kasir-Q
  // is used.
  const json job{{"job_id", 42}, {"raw", "QUJD"}};
  const Answer first = post("/print", job);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["job_id"], "42");

  // A duplicate gets the recorded result back with duplicate:true and the first run's duration_ms;
  // nothing is spooled again.
  const Answer dup = post("/print", job);
  EXPECT_EQ(wire_keys(dup.text),
            (std::vector<std::string>{"ok", "job_id", "status", "duplicate", "printer", "duration_ms"}));
  EXPECT_EQ(dup.body["ok"], true);
  EXPECT_EQ(dup.body["job_id"], "42");
  EXPECT_EQ(dup.body["duplicate"], true);
  EXPECT_EQ(dup.body["status"], "SUCCESS");
  EXPECT_EQ(dup.body["printer"], "Kasir-Q");
  EXPECT_EQ(dup.body["duration_ms"], first.body["duration_ms"]);
  EXPECT_EQ(documents().size(), 1u);
  EXPECT_EQ(hook_->logs().size(), 1u);  // the duplicate logs nothing

  post("/print", json{{"job_id", "later"}, {"raw", "QUJD"}});
  // "false" as text is not Empty: the job is forced.
  json forced = job;
  // force_print holds a non-empty text here, which is enough to force a reprint.
  forced["force_print"] = "false";
  EXPECT_EQ(post("/print", forced).body["status"], "SUCCESS");
  EXPECT_EQ(documents().size(), 3u);
  // A re-run keeps its place in the registry.
  const Answer list = get("/jobs");
  // The list is newest first by first registration: "42" stays behind "later" even though it was
  // printed again after it.
  ASSERT_EQ(list.body["jobs"].size(), 2u);
  EXPECT_EQ(list.body["jobs"][0]["job_id"], "later");
  EXPECT_EQ(list.body["jobs"][1]["job_id"], "42");
}

struct CopiesCase {
  // JSON text put into the body as is; nullptr leaves copies out.
  const char* copies;  // JSON text; nullptr = absent
  int status;
  std::size_t documents;
};

class JobsCopies : public AgentFixture, public ::testing::WithParamInterface<CopiesCase> {};

TEST_P(JobsCopies, CopiesAreAWholeNumberHeldToOneToTen) {
  const CopiesCase c = GetParam();
  // Sent as written: a test-side parse would round 99999999999999999999.
  const std::string body = c.copies ? std::string(R"({"raw":"QQ==","copies":)") + c.copies + "}" : R"({"raw":"QQ=="})";
  const Answer a = post_text("/print", body, "application/json");
  EXPECT_EQ(a.status, c.status) << a.text;
  EXPECT_EQ(documents().size(), c.documents);
  // A 500 must leave no record behind: the job was refused before it was registered.
  if (c.status == 500) {
    EXPECT_EQ(service::JOBS.size(), 0u);
  }
}

// Missing, null, 0, "" and negatives give 1; 2.9 is cut to 2; "3" as text gives 3; values above 10
// give 10, even past 64 bits or as 1e300. A text that is not a whole number ("2.5", "1e300") is a
// 500 with nothing printed.
INSTANTIATE_TEST_SUITE_P(Table, JobsCopies,
                         ::testing::Values(CopiesCase{nullptr, 200, 1}, CopiesCase{"null", 200, 1},
                                           CopiesCase{"0", 200, 1}, CopiesCase{R"("")", 200, 1},
                                           CopiesCase{"25", 200, 10}, CopiesCase{"-3", 200, 1},
                                           CopiesCase{"2.9", 200, 2}, CopiesCase{R"("3")", 200, 3},
                                           CopiesCase{R"("2.5")", 500, 0},
                                           // beyond 64 bits: held to the range on the value's side
                                           CopiesCase{"99999999999999999999", 200, 10},
                                           CopiesCase{R"("99999999999999999999")", 200, 10},
                                           CopiesCase{"18446744073709551615", 200, 10},
                                           CopiesCase{"1e300", 200, 10}, CopiesCase{"-1e300", 200, 1},
                                           CopiesCase{"-99999999999999999999", 200, 1},
                                           CopiesCase{R"("1e300")", 500, 0}));

struct PayloadCase {
  const char* name;
  json body;
  // Each case expects exactly one document, so every body here must be accepted.
  std::string expected;  // the bytes of the one document
};

class JobsPayload : public AgentFixture, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(JobsPayload, TheFirstApplicableRuleChoosesTheBytes) {
  const Answer a = post("/print", GetParam().body);
  ASSERT_EQ(a.status, 200) << a.text;
  ASSERT_EQ(documents().size(), 1u);
  EXPECT_EQ(documents()[0].bytes, GetParam().expected);
}

// Raw wins over the type and over content. cash_drawer without raw sends the drawer pulse. Raw
// with no base64 letters gives an empty document, not an error. Types are matched
// case-sensitively, so "Cash_Drawer" falls through to the content ticket.
INSTANTIATE_TEST_SUITE_P(
    Rules, JobsPayload,
    ::testing::Values(
        PayloadCase{"RawBeatsTheDrawerType", {{"type", "cash_drawer"}, {"raw", "SGFsbG8="}}, "Hallo"},
        PayloadCase{"DrawerPulse", {{"type", "cash_drawer"}}, std::string(render::DRAWER_PULSE)},
        PayloadCase{"RawBeatsContent", {{"raw", "SGk="}, {"content", "x"}}, "Hi"},
        PayloadCase{"NoAlphabetCharactersGiveAnEmptyDocument", {{"raw", "!!!!"}}, ""},
        PayloadCase{"TypesCompareExactly", {{"type", "Cash_Drawer"}, {"content", "[B]Meja 1[/B]"}},
                    render::ticket_bytes("[B]Meja 1[/B]")},
        PayloadCase{"Ticket", {{"type", "kitchen"}, {"content", "Es teh\nNasi goreng"}},
                    render::ticket_bytes("Es teh\nNasi goreng")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobsApi, TestPrintUsesTheWidthOfTheResolvedPrinter) {
  // The test page uses the resolved printer's characters per line: 32 for dapur, 42 for the
  // receipt printer when printer is empty. The rule line must be exactly that wide, never one dash
  // wider.
  for (const auto& [printer, width] : std::vector<std::pair<std::string, int>>{{"dapur", 32}, {"", 42}}) {
    SCOPED_TRACE(printer);
    const Answer a = post("/print", json{{"type", "test_print"}, {"printer", printer}});
    ASSERT_EQ(a.status, 200) << a.text;
    const std::string bytes = documents().back().bytes;
    EXPECT_NE(bytes.find("Lebar   : " + std::to_string(width) + " karakter"), std::string::npos);
    EXPECT_NE(bytes.find(std::string(width, '-') + "\n"), std::string::npos);
    EXPECT_EQ(bytes.find(std::string(width + 1, '-')), std::string::npos);
  }
}

struct RefusalCase {
  const char* name;
  std::function<void()> arrange;
  // A leading '!' is dropped and the body is sent as text/plain; "$ID" is replaced by the job id
  // of each round.
  std::string body;  // sent as application/json unless it starts with '!'
  int status;
  std::string code;  // "" for the server's generic 500
  std::string message;
};

class JobsRefusal : public AgentFixture, public ::testing::WithParamInterface<RefusalCase> {};

// Every refusal leaves a full registry exactly as it was, for a job id that
// is present (a failed job) as well as for a new one: nothing recorded,
// nothing trimmed, nothing printed, nothing logged.
TEST_P(JobsRefusal, RefusesAndLeavesEverythingAsItWas) {
  const RefusalCase& c = GetParam();
  if (c.arrange) c.arrange();
  // JOBS_MAX - 1 old records plus J1 fill the registry exactly, so one more record would trim the
  // oldest, and any change would show in the comparison below.
  for (std::size_t i = 1; i < service::JOBS_MAX; ++i) {
    service::JOBS._remember("old-" + std::to_string(i), service::JobRecord{"SUCCESS", "Kasir-Q", "receipt",
                                                                          "2024-01-01T00:00:00", 1, std::nullopt});
  }
  service::JOBS._remember("J1", service::JobRecord{"FAILED", "Kasir-Q", "receipt", "2024-01-01T00:00:00", 3,
                                                   service::JobError{"UNKNOWN", "x"}});
  const auto before = service::JOBS.last(service::JOBS_MAX);

  // J1 is a failed job that would be tried again; NEW has no record at all.
  for (const char* job_id : {"J1", "NEW"}) {
    SCOPED_TRACE(job_id);
    std::string text = c.body;
    std::string type = "application/json";
    if (!text.empty() && text[0] == '!') {
      text.erase(0, 1);
      type = "text/plain";
    }
    const std::size_t at = text.find("$ID");
    // Only the first "$ID" is replaced; each body has one.
    if (at != std::string::npos) text.replace(at, 3, job_id);
    const Answer a = post_text("/print", text, type);
    EXPECT_EQ(a.status, c.status) << a.text;
    if (!c.code.empty()) {
      EXPECT_EQ(a.body, (json{{"ok", false}, {"error", {{"code", c.code}, {"message", c.message}}}}));
    } else {
      // The fixture gives a null body when the reply is not JSON, as with the server's generic 500
      // page.
      EXPECT_TRUE(a.body.is_null()) << "the generic page, not an envelope: " << a.text;
    }
  }
  // The registry equals the snapshot, so the refused requests recorded nothing and trimmed
  // nothing.
  EXPECT_EQ(service::JOBS.last(service::JOBS_MAX), before);
  EXPECT_TRUE(documents().empty());
  EXPECT_TRUE(hook_->logs().empty());
  // The ids were released: a good request with them goes through.
  EXPECT_EQ(post("/print", json{{"job_id", "J1"}, {"printer", "dapur"}, {"raw", "QQ=="}}).body["status"], "SUCCESS");
}

// Messages name the printer as requested ("Bar"), or 'None' when no receipt printer is set. A
// non-text printer or a copies text that is not whole gives the generic 500. With J1 or NEW in
// front of 255 x's, job_id goes past the 256-byte limit.
INSTANTIATE_TEST_SUITE_P(
    Steps, JobsRefusal,
    ::testing::Values(
        RefusalCase{"NotJson", nullptr, R"(!{"job_id":"$ID","raw":"QQ=="})", 400, "INVALID_JSON", "Body bukan JSON"},
        RefusalCase{"UnknownPrinter", nullptr, R"({"job_id":"$ID","printer":"gudang","raw":"QQ=="})", 404,
                    "PRINTER_NOT_FOUND", "Printer 'gudang' tidak terdaftar di agent"},
        RefusalCase{"NoReceiptPrinter", [] { settings::CFG.set(&settings::Settings::PRINTER_STRUK, std::string()); },
                    R"({"job_id":"$ID","raw":"QQ=="})", 404, "PRINTER_NOT_FOUND",
                    "Printer 'None' tidak terdaftar di agent"},
        RefusalCase{"DisabledRow", nullptr, R"({"job_id":"$ID","printer":"Bar","raw":"QQ=="})", 409,
                    "PRINTER_DISABLED", "Printer 'Bar' sedang nonaktif di agent"},
        RefusalCase{"BadBase64", nullptr, R"({"job_id":"$ID","raw":"QUJ"})", 400, "INVALID_REQUEST",
                    "raw bukan base64"},
        RefusalCase{"NoPayload", nullptr, R"({"job_id":"$ID","type":"receipt"})", 400, "INVALID_REQUEST",
                    "raw atau content wajib diisi"},
        RefusalCase{"PrinterNotText", nullptr, R"({"job_id":"$ID","printer":5,"raw":"QQ=="})", 500, "", ""},
        RefusalCase{"CopiesNotWhole", nullptr, R"({"job_id":"$ID","copies":"2.5","raw":"QQ=="})", 500, "", ""},
        // 257 and 258 bytes
        RefusalCase{"JobIdTooLong", nullptr, R"({"job_id":"$ID)" + std::string(255, 'x') + R"(","raw":"QQ=="})", 400,
                    "INVALID_REQUEST", "job_id terlalu panjang (maks. 256 byte)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobsApi, ABodyThatIsNotAnObjectGetsTheGenericPage) {
  // A JSON array, number or text is not an object, so the server answers with its generic 500. The
  // status check after the null case shows it keeps serving.
  for (const char* body : {"[1,2]", "42", R"("raw")"}) {
    const Answer a = post_text("/print", body, "application/json");
    EXPECT_EQ(a.status, 500) << body;
    EXPECT_TRUE(a.body.is_null()) << a.text;
  }
  // A JSON null is no body at all.
  EXPECT_EQ(post_text("/print", "null", "application/json").body["error"]["code"], "INVALID_JSON");
  EXPECT_EQ(get("/status").status, 200);  // still serving
}

TEST_F(JobsApi, TheFirstOfJobsMaxPlusOneIdsIsForgotten) {
  // JOBS_MAX + 1 jobs: the first one is trimmed out and id-1 is still kept.
  for (std::size_t i = 0; i <= service::JOBS_MAX; ++i) {
    ASSERT_EQ(post("/print", json{{"job_id", "id-" + std::to_string(i)}, {"raw", "QQ=="}}).status, 200);
  }
  const Answer gone = get("/jobs/id-0");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, (json{{"ok", false}, {"error", {{"code", "JOB_NOT_FOUND"}, {"message", "job_id tidak dikenal"}}}}));
  EXPECT_EQ(get("/jobs/id-1").status, 200);
  // The forgotten id is new again: printed, not a duplicate.
  EXPECT_FALSE(post("/print", json{{"job_id", "id-0"}, {"raw", "QQ=="}}).body.contains("duplicate"));
}

TEST_F(JobsApi, GeneratedJobIdsAreDistinctAndShaped) {
  // Both a missing and an empty job_id get a generated id: "JOB-", at least 13 digits, "-", then 6
  // lowercase hex digits.
  const std::string a = post("/print", json{{"raw", "QQ=="}}).body["job_id"];
  const std::string b = post("/print", json{{"raw", "QQ=="}, {"job_id", ""}}).body["job_id"];
  EXPECT_NE(a, b);
  for (const auto& id : {a, b}) EXPECT_TRUE(std::regex_match(id, std::regex(R"(JOB-\d{13,}-[0-9a-f]{6})"))) << id;
  EXPECT_EQ(documents().size(), 2u);
}

struct LimitCase {
  const char* query;
  std::size_t listed;
};

class JobsLimit : public AgentFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(JobsLimit, ListsTheNewestFirst) {
  // Records j0 to j(JOBS_MAX-1) are added directly. The expected newest "j999" and the cap of 1000
  // below both need JOBS_MAX to be 1000.
  for (std::size_t i = 0; i < service::JOBS_MAX; ++i) {
    service::JOBS._remember("j" + std::to_string(i), service::JobRecord{"SUCCESS", "Kasir-Q", "receipt",
                                                                        "2024-01-01T00:00:00", 1, std::nullopt});
  }
  const Answer a = get(std::string("/jobs") + GetParam().query);
  ASSERT_EQ(a.status, 200) << a.text;
  const json& jobs = a.body["jobs"];
  ASSERT_EQ(jobs.size(), GetParam().listed);
  EXPECT_EQ(jobs[0]["job_id"], "j999");
  // The oldest entry listed is j(JOBS_MAX - listed); for example, limit=3 lists j999 down to j997.
  EXPECT_EQ(jobs.back()["job_id"], "j" + std::to_string(service::JOBS_MAX - GetParam().listed));
  EXPECT_EQ(keys(jobs[0]).size(), 6u);  // job_id and the five members of a finished record
}

// No limit or an empty one gives 50; zero and negatives give 1; values above 1000, even past 64
// bits, give 1000.
INSTANTIATE_TEST_SUITE_P(Table, JobsLimit,
                         ::testing::Values(LimitCase{"", 50}, LimitCase{"?limit=", 50}, LimitCase{"?limit=0", 1},
                                           LimitCase{"?limit=-4", 1}, LimitCase{"?limit=3", 3},
                                           LimitCase{"?limit=5000", 1000},
                                           LimitCase{"?limit=99999999999999999999", 1000},
                                           LimitCase{"?limit=-99999999999999999999", 1}));

TEST_F(JobsApi, ALimitThatIsNotAWholeNumberGetsTheGenericPage) {
  // A limit that is not a whole number gives the generic 500, not a default.
  for (const char* limit : {"abc", "2.5", "1e300"}) {
    const Answer a = get(std::string("/jobs?limit=") + limit);
    EXPECT_EQ(a.status, 500) << limit;
    EXPECT_TRUE(a.body.is_null()) << a.text;
  }
}

struct DrawerCase {
  const char* name;
  std::string body;
  int status;
  json reply;
  std::size_t documents;
};

class JobsDrawer : public AgentFixture, public ::testing::WithParamInterface<DrawerCase> {};

TEST_P(JobsDrawer, OpensTheDrawerWithoutRecordOrLog) {
  // OpenPrinter on Invoice-Q fails with code 5, which is classed PERMISSION_DENIED. /drawer still
  // answers 200, with ok false.
  spooler_->fail("Invoice-Q", {"OpenPrinter", 5, "Access is denied."});
  const DrawerCase& c = GetParam();
  const Answer a = post_text("/drawer", c.body, "application/json");
  EXPECT_EQ(a.status, c.status);
  EXPECT_EQ(a.body, c.reply);
  ASSERT_EQ(documents().size(), c.documents);
  if (c.documents) {
    EXPECT_EQ(documents()[0].bytes, std::string(render::DRAWER_PULSE));
    EXPECT_EQ(documents()[0].name, "Kirna drawer");
  }
  // /drawer never records a job or logs, whether it succeeds or fails.
  EXPECT_EQ(service::JOBS.size(), 0u);
  EXPECT_TRUE(hook_->logs().empty());
}

// An empty body and [] both fall back to the receipt printer; the alias is matched after trimming
// blanks. Unlike /print, the refusal messages do not name the printer.
INSTANTIATE_TEST_SUITE_P(
    Table, JobsDrawer,
    ::testing::Values(
        DrawerCase{"EmptyBodyUsesTheReceiptPrinter", "", 200, {{"ok", true}, {"printer", "Kasir-Q"}}, 1},
        DrawerCase{"EmptyArrayCountsAsNoBody", "[]", 200, {{"ok", true}, {"printer", "Kasir-Q"}}, 1},
        DrawerCase{"ByAlias", R"({"printer":" dapur "})", 200, {{"ok", true}, {"printer", "Dapur-Q"}}, 1},
        DrawerCase{"Unknown", R"({"printer":"gudang"})", 404,
                   {{"ok", false}, {"error", {{"code", "PRINTER_NOT_FOUND"}, {"message", "Printer tidak terdaftar di agent"}}}},
                   0},
        DrawerCase{"Disabled", R"({"printer":"bar"})", 409,
                   {{"ok", false}, {"error", {{"code", "PRINTER_DISABLED"}, {"message", "Printer sedang nonaktif di agent"}}}},
                   0},
        DrawerCase{"SpoolFails", R"({"printer":"invoice"})", 200,
                   {{"ok", false},
                    {"printer", "Invoice-Q"},
                    {"error", {{"code", "PERMISSION_DENIED"}, {"message", "(5, 'OpenPrinter', 'Access is denied.')"}}}},
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobsApi, PrintWaitsForThePrintLockAndCountsTheWait) {
  // The test holds the print lock, so /print on another thread must wait for it.
  std::unique_lock held(service::_PRINT_LOCK);
  auto reply = std::async(std::launch::async, [&] {
    // Its own client, so the retry below does not have to wait behind a request that is blocked.
    auto own = make_client();
    return post("/print", json{{"job_id", "W"}, {"raw", "QQ=="}}, own.get());
  });
  // Accepted and recorded as RUNNING while it waits: a retry is a duplicate.
  ASSERT_TRUE(poll([] { return service::JOBS.find("W").has_value(); }));
  const Answer retry = post("/print", json{{"job_id", "W"}, {"raw", "QQ=="}});
  // A retry while the job waits counts as a duplicate: RUNNING with duration_ms 0, while the
  // stored record has no duration_ms yet.
  EXPECT_EQ(retry.body["status"], "RUNNING");
  EXPECT_EQ(retry.body["duration_ms"], 0);
  EXPECT_FALSE(get("/jobs/W").body.contains("duration_ms"));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  held.unlock();
  const Answer done = reply.get();
  EXPECT_EQ(done.body["status"], "SUCCESS");
  // The duration counts the time spent waiting for the lock, so it is at least the 30 ms sleep.
  EXPECT_GE(done.body["duration_ms"].get<int>(), 30);
  EXPECT_EQ(documents().size(), 1u);
}

}  // namespace
}  // namespace kirna::testing
