// POST /print-pdf served in-process and called with a real HTTP client; the
// notes come from a real loopback HTTP server. The GDI printer is a stand-in
// that records what it was given; SumatraPDF is a stand-in script started
// through the real process runner.
#include "pdf/print_pdf_endpoint.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/served_app.h"
#include "service/window_hook.h"
#include "settings/config.h"

namespace kirna::pdf {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// The tests compare printed files with this body byte for byte, and the SumatraPDF script records
// its first four bytes, "%PDF".
const std::string kPdf = "%PDF-1.4\n% nota uji\n1 0 obj << >> endobj\n%%EOF\n";

// Records what the endpoint reports to the window under one mutex, since requests run on server
// threads while the test reads.
class RecordingHook : public service::WindowHook {
 public:
  struct History {
    std::string type, printer, info;
    std::optional<Json> raw_data;
  };
  void log(const std::string& message) override {
    std::lock_guard lock(mutex_);
    logs_.push_back(message);
  }
  void add_history(const std::string& time, const std::string& type, const std::string& printer,
                   const std::string& info, const std::optional<Json>& raw_data) override {
    std::lock_guard lock(mutex_);
    times_.push_back(time);
    history_.push_back({type, printer, info, raw_data});
  }
  // Showing the window has no effect in these tests.
  void tampilkan() override {}

  // Each accessor returns a copy taken under the lock, so a test reads a consistent snapshot.
  std::vector<std::string> logs() const { std::lock_guard lock(mutex_); return logs_; }
  std::vector<History> history() const { std::lock_guard lock(mutex_); return history_; }
  std::vector<std::string> times() const { std::lock_guard lock(mutex_); return times_; }

 private:
  // Mutable so the const accessors can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> logs_, times_;
  std::vector<History> history_;
};

// What the stand-in GDI printer was handed, read while the call lasted.
struct GdiCall {
  std::string file, printer, settings, document;
  std::string content;  // the file's bytes at the time of the call
};

// The web application's server: PDF notes and the ways a download goes wrong.
class NoteServer {
 public:
  // large_size sets the length of the /besar body. Each route stands for one way a note download
  // can end, and only some routes count hits.
  explicit NoteServer(std::size_t large_size) {
    // Limits each connection to a single request, so no kept-alive connection outlives a test.
    server_.set_keep_alive_max_count(1);
    server_.Get("/nota.pdf", [this](const httplib::Request&, httplib::Response& res) {
      // Counted so tests can prove that a refused request never reached the note server.
      ++hits_;
      res.set_content(kPdf, "application/pdf");
    });
    server_.Get("/pindah", [this](const httplib::Request&, httplib::Response& res) {
      // The redirect carries its own HTML body, which must not be what gets printed.
      ++hits_;
      res.status = 302;
      res.set_header("Location", "/nota.pdf");
      res.set_content("<html>moved</html>", "text/html");
    });
    server_.Get("/kedaluwarsa", [this](const httplib::Request&, httplib::Response& res) {
      // The JSON message here is what the endpoint must relay word for word with a 502.
      ++hits_;
      res.status = 403;
      res.set_content(R"({"status":"error","message":"Tautan nota sudah kedaluwarsa"})", "application/json");
    });
    server_.Get("/pesan-angka", [](const httplib::Request&, httplib::Response& res) {
      // The message is a number. The expected refusal text is "42", so a non-string message is
      // turned into text.
      res.status = 404;
      res.set_content(R"({"message": 42})", "application/json");
    });
    server_.Get("/halaman", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>Login dulu</body></html>", "text/html");
    });
    server_.Get("/larik", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"([{"message":"bukan objek"}])", "application/json");
    });
    server_.Get("/pdf-tapi-500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(kPdf, "application/pdf");
    });
    server_.Get("/kosong", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "application/pdf"); });
    server_.Get("/lambat", [](const httplib::Request&, httplib::Response& res) {
      // Sleeps 1500 ms, well past the 300 ms read limit that DownloadFailure sets.
      std::this_thread::sleep_for(1500ms);
      res.set_content(kPdf, "application/pdf");
    });
    server_.Get("/besar", [large_size](const httplib::Request&, httplib::Response& res) {
      // Padded with 'x' up to large_size. The suite passes 2 MiB, twice the 1 MiB download cap.
      std::string body = kPdf;
      body.resize(large_size, 'x');
      res.set_content(body, "application/pdf");
    });
    // Binds to a free loopback port first, so the port is known before listening starts on its own
    // thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~NoteServer() {
    // Stops the listener before joining, or the join would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int hits() const { return hits_; }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  // Atomic because handlers increment it on server threads while tests read it.
  std::atomic<int> hits_{0};
};

// A loopback port on which nothing listens any more.
int closed_port() {
  // Binds and briefly serves, then stops, so the returned port has no listener and a connection to
  // it is refused.
  httplib::Server probe;
  const int port = probe.bind_to_any_port("127.0.0.1");
  std::thread t([&] { probe.listen_after_bind(); });
  while (!probe.is_running()) std::this_thread::sleep_for(1ms);
  probe.stop();
  t.join();
  return port;
}

// 1 << 20 is 1,048,576 bytes, the "1 MiB" named in the too_large failure text.
constexpr std::size_t kSmallLimit = std::size_t{1} << 20;

class PrintPdf : public ::testing::Test {
 protected:
  // One note server serves the whole suite, so tests compare hits before and after a request
  // rather than against absolute counts.
  static void SetUpTestSuite() { notes_ = new NoteServer(2 * kSmallLimit); }
  static void TearDownTestSuite() {
    delete notes_;
    notes_ = nullptr;
  }

  void SetUp() override {
    // Parameterised test names contain '/', for example
    // "RequestThenSettingThenSystemDefault/named". The '/' is replaced so each test gets a single
    // directory.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    work_ = fs::temp_directory_path() / ("kirna-pdf-endpoint-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(work_);
    fs::create_directories(work_ / "tmp");
    // TMPDIR is saved and pointed at work_/tmp, so the notes the endpoint writes land where the
    // tests and TearDown inspect them.
    const char* old = std::getenv("TMPDIR");
    old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", (work_ / "tmp").c_str(), 1);

    // Each test starts from no configured printer, engine "auto" and no SumatraPDF path. Tests
    // change these through set_engine.
    settings::Settings s;
    s.PRINTER_PDF = "";
    s.PDF_ENGINE = "auto";
    s.SUMATRA_PATH = "";
    settings::CFG.replace(s);
    // Registers the recorder as the window, so logs and history entries reach hook_.
    service::set_gui_instance(hook_);

    // The GDI engine copies the file's bytes during the call, because the note is gone once the
    // request ends. It records the call under mutex_ and then throws gdi_failure_ if that is set.
    engines_.gdi = [this](const std::string& file, const std::string& printer, const std::string& settings,
                          const std::string& document) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      std::lock_guard lock(mutex_);
      gdi_calls_.push_back({file, printer, settings, document, content.str()});
      if (!gdi_failure_.empty()) throw std::runtime_error(gdi_failure_);
    };
    // The system default printer, which only the none_at_all case reaches.
    engines_.default_printer = [] { return std::string("Default-Q"); };
    // Both candidates live in work_ and normally do not exist.
    // SumatraFoundAmongTheCandidatesWhenThereIsNoSetting creates the second one.
    engines_.sumatra_kandidat = {work_ / "SumatraPDF.exe", work_ / "sumatrapdf" / "SumatraPDF.exe"};
    engines_.download.max_bytes = kSmallLimit;

    // The route calls print_pdf_endpoint with this fixture's engines, so a test may adjust
    // engines_ before it posts.
    app_.add_route({"POST"}, "/print-pdf",
                   [this](const service::Request& req) { return print_pdf_endpoint(req, engines_); });
    served_ = std::make_unique<testing::ServedApp>(app_);
    ASSERT_GT(served_->port(), 0);
  }

  void TearDown() override {
    // The server is shut down first, so no request is still running when the hook is detached and
    // the temp folder is checked.
    served_.reset();
    service::set_gui_instance(nullptr);
    // Whatever the request's outcome, its note is gone.
    for (const auto& entry : fs::directory_iterator(work_ / "tmp")) {
      ADD_FAILURE() << "left behind: " << entry.path();
    }
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    fs::remove_all(work_);
  }

  struct Answer {
    int status = 0;
    Json body;
  };

  // With no response the test fails and an empty Answer comes back, with status 0 and a null body.
  // Json::parse throws on a body that is not JSON, so every answer must be JSON.
  Answer post(const std::string& body, const char* content_type = "application/json") {
    auto res = served_->client()->Post("/print-pdf", body, content_type);
    if (!res) {
      ADD_FAILURE() << "no answer: " << httplib::to_string(res.error());
      return {};
    }
    return {res->status, Json::parse(res->body)};
  }
  Answer post(const Json& body) { return post(body.dump()); }

  // A stand-in SumatraPDF: records its arguments, one a line, and the first
  // bytes of the file it was given, then runs `then`.
  fs::path sumatra_script(const std::string& then) {
    // The script writes its arguments one per line to work_/args, treats the last argument as the
    // note file and copies its first four bytes to work_/seen. It then runs `then`, which sets its
    // exit or behaviour.
    const fs::path script = work_ / "sumatra-standin.sh";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (work_ / "args").string() << "'\n"
        << "for a in \"$@\"; do last=\"$a\"; done\n"
        << "head -c 4 \"$last\" > '" << (work_ / "seen").string() << "'\n"
        << then << "\n";
    out.close();
    // Owner read, write and execute make it runnable through the process runner.
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::vector<std::string> sumatra_args_seen() const {
    // Returns no lines when the script never ran, because the args file is then missing.
    std::ifstream in(work_ / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string read_file(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void set_engine(const std::string& engine, const std::string& sumatra_path, const std::string& printer_pdf = "") {
    // Starts from the current settings, so only the engine, the SumatraPDF path and the PDF
    // printer change. printer_pdf defaults to empty, which clears any configured printer.
    settings::Settings s = settings::CFG.snapshot();
    s.PDF_ENGINE = engine;
    s.SUMATRA_PATH = sumatra_path;
    s.PRINTER_PDF = printer_pdf;
    settings::CFG.replace(s);
  }
  std::vector<GdiCall> gdi_calls() const {
    std::lock_guard lock(mutex_);
    return gdi_calls_;
  }

  static NoteServer* notes_;
  fs::path work_;
  std::optional<std::string> old_tmpdir_;
  std::shared_ptr<RecordingHook> hook_ = std::make_shared<RecordingHook>();
  PdfEngines engines_;
  mutable std::mutex mutex_;
  std::vector<GdiCall> gdi_calls_;
  // Empty means the GDI engine succeeds; any other text is thrown as its error.
  std::string gdi_failure_;
  service::ServiceApp app_;
  std::unique_ptr<testing::ServedApp> served_;
};

NoteServer* PrintPdf::notes_ = nullptr;

TEST_F(PrintPdf, GdiPrintsTheDownloadedNoteWithTheKeptSettings) {
  // The url carries blanks around it and the settings include an unknown word and an unknown
  // paper. The history info must be the trimmed url, while raw_data keeps the body exactly as
  // sent.
  const Json body = {{"url", "  " + notes_->url("/nota.pdf") + "\t"},
                     {"printer_name", "Laser Kantor"},
                     {"print_settings", " Landscape, PAPER=A4 ,booklet, paper=b5"},
                     {"noinvoice", "INV-7"}};
  const Answer answer = post(body);

  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, Json::parse(R"({"status":"success","mesin":"gdi"})"));
  ASSERT_EQ(gdi_calls().size(), 1u);
  const GdiCall call = gdi_calls()[0];
  EXPECT_EQ(call.printer, "Laser Kantor");
  // "booklet" and "paper=b5" are dropped; the rest is lower-cased and trimmed.
  EXPECT_EQ(call.settings, "landscape,paper=a4");
  EXPECT_EQ(call.document, "Kirna Invoice");
  EXPECT_EQ(call.content, kPdf);
  EXPECT_EQ(fs::path(call.file).parent_path(), work_ / "tmp");
  // The note sits in the redirected temp folder under "kirna-nota-", twenty digits and ".pdf".
  EXPECT_TRUE(std::regex_match(fs::path(call.file).filename().string(), std::regex(R"(kirna-nota-\d{20}\.pdf)")))
      << call.file;

  ASSERT_EQ(hook_->history().size(), 1u);
  const auto entry = hook_->history()[0];
  EXPECT_EQ(entry.type, "nota_pdf");
  EXPECT_EQ(entry.printer, "Laser Kantor");
  EXPECT_EQ(entry.info, notes_->url("/nota.pdf"));
  EXPECT_EQ(entry.raw_data, std::optional<Json>(body));
  EXPECT_TRUE(std::regex_match(hook_->times()[0], std::regex(R"(\d\d:\d\d:\d\d)")));
  // Two log lines on success: the target printer, then the direct-print notice.
  EXPECT_EQ(hook_->logs(), (std::vector<std::string>{"PDF -> Laser Kantor", "PDF dicetak langsung oleh agent"}));
}

struct PrinterCase {
  const char* name;
  // nullopt leaves "printer_name" out of the body, unlike an empty string.
  std::optional<std::string> printer_name;
  std::string printer_pdf;
  std::string gdi_printer, history_printer, log_line;
};

class PrinterChoice : public PrintPdf, public ::testing::WithParamInterface<PrinterCase> {};

// The printer comes from a non-empty printer_name, else from PRINTER_PDF, else from
// default_printer. In the last case GDI gets "Default-Q" while the history shows "(default)" and
// the log says "printer default".
TEST_P(PrinterChoice, RequestThenSettingThenSystemDefault) {
  const PrinterCase& c = GetParam();
  set_engine("auto", "", c.printer_pdf);
  Json body = {{"url", notes_->url("/nota.pdf")}};
  if (c.printer_name) body["printer_name"] = *c.printer_name;

  EXPECT_EQ(post(body).status, 200);
  ASSERT_EQ(gdi_calls().size(), 1u);
  EXPECT_EQ(gdi_calls()[0].printer, c.gdi_printer);
  ASSERT_EQ(hook_->history().size(), 1u);
  EXPECT_EQ(hook_->history()[0].printer, c.history_printer);
  ASSERT_FALSE(hook_->logs().empty());
  EXPECT_EQ(hook_->logs()[0], c.log_line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterChoice,
    ::testing::Values(PrinterCase{"named", "Laser-1", "Nota-Q", "Laser-1", "Laser-1", "PDF -> Laser-1"},
                      PrinterCase{"empty_name_takes_setting", "", "Nota-Q", "Nota-Q", "Nota-Q", "PDF -> Nota-Q"},
                      PrinterCase{"absent_takes_setting", std::nullopt, "Nota-Q", "Nota-Q", "Nota-Q", "PDF -> Nota-Q"},
                      PrinterCase{"none_at_all", std::nullopt, "", "Default-Q", "(default)",
                                  "PDF -> printer default"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* path;
  std::string message;
};

class ServerRefusal : public PrintPdf, public ::testing::WithParamInterface<RefusalCase> {};

// The server answered but gave no usable PDF. The reply is a 502 carrying the server's message, or
// a generic one, and nothing is printed, recorded or logged.
TEST_P(ServerRefusal, AnswersBadGatewayWithTheServersMessage) {
  const Answer answer = post(Json{{"url", notes_->url(GetParam().path)}});
  EXPECT_EQ(answer.status, 502);
  EXPECT_EQ(answer.body, (Json{{"status", "error"}, {"message", GetParam().message}}));
  EXPECT_TRUE(gdi_calls().empty());
  EXPECT_TRUE(hook_->history().empty());
  EXPECT_TRUE(hook_->logs().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRefusal,
                         ::testing::Values(RefusalCase{"/kedaluwarsa", "Tautan nota sudah kedaluwarsa"},
                                           RefusalCase{"/pesan-angka", "42"},
                                           RefusalCase{"/halaman", "Server menolak permintaan cetak"},
                                           RefusalCase{"/larik", "Server menolak permintaan cetak"},
                                           RefusalCase{"/pdf-tapi-500", "Server menolak permintaan cetak"},
                                           RefusalCase{"/kosong", "Server menolak permintaan cetak"},
                                           RefusalCase{"/tidak-ada", "Server menolak permintaan cetak"}));

TEST_F(PrintPdf, FollowsARedirectToTheNote) {
  EXPECT_EQ(post(Json{{"url", notes_->url("/pindah")}}).status, 200);
  ASSERT_EQ(gdi_calls().size(), 1u);
  // Only a followed redirect yields kPdf as the printed content.
  EXPECT_EQ(gdi_calls()[0].content, kPdf);  // not the redirect's own page
}

struct DownloadFailureCase {
  const char* name;
  std::string url;
  std::string detail;  // part of the failure text
};

// The ports are only known at run time: PORT is the note server's, CLOSED one
// on which nothing listens.
class DownloadFailure : public PrintPdf, public ::testing::WithParamInterface<DownloadFailureCase> {};

TEST_P(DownloadFailure, AnswersBadGatewayWithTheReason) {
  // The read limit is shortened per test before posting, because the route reads engines_ at
  // request time.
  engines_.download.read = 300ms;  // the shipped 30 s, shortened for the stalling server
  std::string url = GetParam().url;
  // Placeholders are swapped for run-time ports. closed_port() is evaluated for every case,
  // whether or not its url uses CLOSED.
  for (const auto& [marker, port] : {std::pair{std::string("CLOSED"), closed_port()},
                                     std::pair{std::string("PORT"), notes_->port()}}) {
    if (auto at = url.find(marker); at != std::string::npos) url.replace(at, marker.size(), std::to_string(port));
  }
  const Answer answer = post(Json{{"url", url}});
  EXPECT_EQ(answer.status, 502);
  const std::string message = answer.body.value("message", "");
  // rfind with position 0 checks that the message starts with the prefix.
  EXPECT_EQ(message.rfind("Tidak bisa mengambil nota dari server: ", 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().detail), std::string::npos) << message;
  EXPECT_TRUE(gdi_calls().empty());
  EXPECT_TRUE(hook_->logs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFailure,
    ::testing::Values(
        DownloadFailureCase{"refused", "http://127.0.0.1:CLOSED/nota.pdf", "tidak bisa tersambung"},
        DownloadFailureCase{"stalls", "http://127.0.0.1:PORT/lambat", "300 ms"},
        DownloadFailureCase{"too_large", "http://127.0.0.1:PORT/besar", "lebih besar dari 1 MiB"},
        DownloadFailureCase{"ftp", "ftp://127.0.0.1/nota.pdf", "http:// atau https://"},
        DownloadFailureCase{"file", "file:///etc/passwd", "http:// atau https://"},
        DownloadFailureCase{"no_scheme", "127.0.0.1/nota.pdf", "http:// atau https://"},
        DownloadFailureCase{"no_host", "http:///nota.pdf", "tanpa nama server"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadRequestCase {
  const char* name;
  std::string body;
  const char* content_type;
  int status;
  std::string message;
};

class BadRequest : public PrintPdf, public ::testing::WithParamInterface<BadRequestCase> {};

// "NOTE_URL" is replaced with the real note url. An unchanged hit count proves that validation
// happens before any download.
TEST_P(BadRequest, IsRefusedBeforeAnyDownload) {
  const BadRequestCase& c = GetParam();
  const int hits_before = notes_->hits();
  std::string body = c.body;
  const std::string marker = "NOTE_URL";
  if (auto at = body.find(marker); at != std::string::npos) body.replace(at, marker.size(), notes_->url("/nota.pdf"));
  const Answer answer = post(body, c.content_type);

  EXPECT_EQ(answer.status, c.status);
  EXPECT_EQ(answer.body, (Json{{"status", "error"}, {"message", c.message}}));
  EXPECT_EQ(notes_->hits(), hits_before);
  EXPECT_TRUE(hook_->history().empty());
  // 500 refusals are logged with the "Error cetak PDF: " prefix; 400 refusals are not logged.
  if (c.status == 500) {
    EXPECT_EQ(hook_->logs(), std::vector<std::string>{"Error cetak PDF: " + c.message});
  } else {
    EXPECT_TRUE(hook_->logs().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRequest,
    ::testing::Values(
        BadRequestCase{"blank_url", R"({"url": " \t "})", "application/json", 400, "URL nota tidak disebut"},
        BadRequestCase{"no_url", R"({"printer_name": "Laser-1"})", "application/json", 400, "URL nota tidak disebut"},
        BadRequestCase{"null_body", "null", "application/json", 400, "URL nota tidak disebut"},
        BadRequestCase{"empty_array_body", "[]", "application/json", 400, "URL nota tidak disebut"},
        BadRequestCase{"url_number", R"({"url": 5})", "application/json", 500, "url harus berupa teks"},
        BadRequestCase{"settings_list", R"({"url": "NOTE_URL", "print_settings": ["fit"]})", "application/json",
                       500, "print_settings harus berupa teks"},
        BadRequestCase{"printer_object", R"({"url": "NOTE_URL", "printer_name": {"a": 1}})", "application/json",
                       500, "printer_name harus berupa teks"},
        BadRequestCase{"array_body", R"(["NOTE_URL"])", "application/json", 500, "Body JSON harus berupa objek"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintPdf, BodyThatIsNotJsonIsTheGenericFailureAndTheServiceGoesOn) {
  // A form-encoded body is still answered with a JSON error and logged. The follow-up request
  // shows the service keeps serving.
  const Answer broken = post("url=http://x", "application/x-www-form-urlencoded");
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body.value("status", ""), "error");
  const std::string message = broken.body.value("message", "");
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(hook_->logs(), std::vector<std::string>{"Error cetak PDF: " + message});

  EXPECT_EQ(post(Json{{"url", notes_->url("/nota.pdf")}}).status, 200);
}

TEST_F(PrintPdf, SumatraEngineWithoutSumatraFailsBeforeDownloading) {
  // The configured path does not exist and no candidate exists either. The request fails before
  // the note server is contacted.
  set_engine("sumatra", (work_ / "tidak-ada.exe").string());
  const int hits_before = notes_->hits();
  const Answer answer = post(Json{{"url", notes_->url("/nota.pdf")}});
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body.value("message", ""),
            "SumatraPDF tidak ditemukan. Taruh SumatraPDF.exe di folder Print Agent, atau isi SumatraPath di "
            "config.ini.");
  EXPECT_EQ(notes_->hits(), hits_before);
  EXPECT_TRUE(hook_->history().empty());
}

struct SumatraArgsCase {
  const char* name;
  std::string printer;
  std::string settings;
  std::vector<std::string> head;  // the arguments before -silent
};

class SumatraEngine : public PrintPdf, public ::testing::WithParamInterface<SumatraArgsCase> {};

// SumatraPDF gets the printer or the default switch, then the settings if any survive filtering,
// then -silent, -exit-when-done and the note path. That makes head plus three arguments, for
// example 2 + 3 = 5 for printer_only.
TEST_P(SumatraEngine, IsStartedWithThePrinterAndTheKeptSettings) {
  const SumatraArgsCase& c = GetParam();
  set_engine("sumatra", sumatra_script("exit 0").string());
  const Answer answer =
      post(Json{{"url", notes_->url("/nota.pdf")}, {"printer_name", c.printer}, {"print_settings", c.settings}});

  EXPECT_EQ(answer.status, 200);
  // Unlike the GDI reply, this success carries no "mesin" field.
  EXPECT_EQ(answer.body, Json::parse(R"({"status":"success"})"));
  EXPECT_TRUE(gdi_calls().empty());
  std::vector<std::string> args = sumatra_args_seen();
  ASSERT_EQ(args.size(), c.head.size() + 3);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + static_cast<long>(c.head.size())), c.head);
  EXPECT_EQ(args[c.head.size()], "-silent");
  EXPECT_EQ(args[c.head.size() + 1], "-exit-when-done");
  EXPECT_EQ(fs::path(args.back()).parent_path(), work_ / "tmp");
  EXPECT_EQ(read_file(work_ / "seen"), "%PDF");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SumatraEngine,
    ::testing::Values(
        SumatraArgsCase{"printer_and_settings", "Laser \"Lantai\" 2", "fit, Duplex ,staple",
                        {"-print-to", "Laser \"Lantai\" 2", "-print-settings", "fit,duplex"}},
        SumatraArgsCase{"printer_only", "Laser-1", "booklet", {"-print-to", "Laser-1"}},
        SumatraArgsCase{"default_with_settings", "", "paper=letter", {"-print-to-default", "-print-settings",
                                                                       "paper=letter"}},
        SumatraArgsCase{"default_only", "", "", {"-print-to-default"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintPdf, GdiFailureIsHandedToSumatraWithTheSameSettings) {
  // GDI throws, so the same note goes to SumatraPDF with PRINTER_PDF "Nota-Q" and the filtered
  // settings "landscape". That gives 4 + 3 = 7 arguments.
  gdi_failure_ = "kertas macet";
  set_engine("auto", sumatra_script("exit 0").string(), "Nota-Q");
  const Answer answer = post(Json{{"url", notes_->url("/nota.pdf")}, {"print_settings", "Landscape,booklet"}});

  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, Json::parse(R"({"status":"success"})"));
  ASSERT_EQ(gdi_calls().size(), 1u);
  const std::vector<std::string> args = sumatra_args_seen();
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 6),
            (std::vector<std::string>{"-print-to", "Nota-Q", "-print-settings", "landscape", "-silent",
                                      "-exit-when-done"}));
  // The file handed to SumatraPDF is the one GDI saw, so the note outlives the failed GDI attempt.
  EXPECT_EQ(args[6], gdi_calls()[0].file);
  EXPECT_EQ(hook_->logs(),
            (std::vector<std::string>{"PDF -> Nota-Q", "Cetak langsung gagal (kertas macet); dicoba lewat SumatraPDF"}));
}

TEST_F(PrintPdf, SumatraFoundAmongTheCandidatesWhenThereIsNoSetting) {
  // GDI fails and no SumatraPath is set, so the script copied to the second candidate path is the
  // program that runs.
  gdi_failure_ = "kertas macet";
  const fs::path script = sumatra_script("exit 0");
  fs::create_directories(work_ / "sumatrapdf");
  fs::copy_file(script, work_ / "sumatrapdf" / "SumatraPDF.exe");
  set_engine("auto", "");
  EXPECT_EQ(post(Json{{"url", notes_->url("/nota.pdf")}}).status, 200);
  EXPECT_EQ(sumatra_args_seen().front(), "-print-to-default");
}

TEST_F(PrintPdf, SumatraExitCodeNamesTheDefaultPrinter) {
  set_engine("sumatra", sumatra_script("exit 1").string());
  const Answer answer = post(Json{{"url", notes_->url("/nota.pdf")}});
  EXPECT_EQ(answer.status, 500);
  // With no printer chosen, the failure text and the history name the default printer.
  EXPECT_EQ(answer.body.value("message", ""), "SumatraPDF gagal mencetak (kode 1). Periksa nama printer: default");
  EXPECT_EQ(hook_->history().at(0).printer, "(default)");
  // SumatraPDF's own failure is not logged.
  EXPECT_EQ(hook_->logs(), std::vector<std::string>{"PDF -> printer default"});
}

TEST_F(PrintPdf, SumatraStillRunningAtTheLimitIsATimeout) {
  // The limit is shortened before posting. With exec, the script process itself sleeps 30 s, so
  // only the limit can end the wait; the 10 s bound proves it did.
  engines_.sumatra_limit = 300ms;  // the shipped 90 s, shortened
  set_engine("sumatra", sumatra_script("exec sleep 30").string(), "Laser-1");
  const auto start = std::chrono::steady_clock::now();
  const Answer answer = post(Json{{"url", notes_->url("/nota.pdf")}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(answer.status, 504);
  EXPECT_EQ(answer.body.value("message", ""), "Printer tidak merespons (timeout 90 detik)");
}

TEST_F(PrintPdf, SumatraThatCannotStartIsTheGenericFailure) {
  // The file has no execute permission, so starting it fails and the failure is logged.
  const fs::path not_a_program = work_ / "SumatraPDF.txt";
  std::ofstream(not_a_program) << "bukan program";
  fs::permissions(not_a_program, fs::perms::owner_read | fs::perms::owner_write);
  set_engine("sumatra", not_a_program.string());
  const Answer answer = post(Json{{"url", notes_->url("/nota.pdf")}});
  EXPECT_EQ(answer.status, 500);
  const std::string message = answer.body.value("message", "");
  EXPECT_NE(message.find("SumatraPDF tidak bisa dijalankan"), std::string::npos) << message;
  EXPECT_EQ(hook_->logs().back(), "Error cetak PDF: " + message);
}

TEST_F(PrintPdf, GdiFailureWithoutSumatraIsTheGenericFailure) {
  // No SumatraPDF is configured or present, so the GDI error text becomes the 500 message.
  gdi_failure_ = "Printer 'Laser-9' tidak ada";
  const Answer answer = post(Json{{"url", notes_->url("/nota.pdf")}, {"printer_name", "Laser-9"}});
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, (Json{{"status", "error"}, {"message", "Printer 'Laser-9' tidak ada"}}));
  // The entry and the line of the print come first and stay.
  EXPECT_EQ(hook_->history().size(), 1u);
  EXPECT_EQ(hook_->logs(),
            (std::vector<std::string>{"PDF -> Laser-9", "Error cetak PDF: Printer 'Laser-9' tidak ada"}));
}

TEST_F(PrintPdf, WorksWithoutAWindow) {
  // With no window registered the print still succeeds, and nothing reaches the recorder.
  service::set_gui_instance(nullptr);
  EXPECT_EQ(post(Json{{"url", notes_->url("/nota.pdf")}}).status, 200);
  EXPECT_TRUE(hook_->logs().empty());
}

TEST_F(PrintPdf, ConcurrentRequestsEachPrintTheirOwnFile) {
  constexpr int kRequests = 8;
  std::vector<std::thread> clients;
  std::atomic<int> ok{0};
  for (int i = 0; i < kRequests; ++i) {
    // Eight requests run at once, and each must print its own note.
    clients.emplace_back([&] {
      auto res = served_->client()->Post("/print-pdf", Json{{"url", notes_->url("/nota.pdf")}}.dump(),
                                         "application/json");
      if (res && res->status == 200) ++ok;
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok, kRequests);
  const auto calls = gdi_calls();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kRequests));
  std::vector<std::string> files;
  for (const auto& call : calls) {
    EXPECT_EQ(call.content, kPdf);
    files.push_back(call.file);
  }
  // After sorting, std::unique returns end only when no two calls shared a file name.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::unique(files.begin(), files.end()), files.end());
}

// A loopback HTTPS note server whose certificate is signed by a CA made for
// the test: untrusted until SSL_CERT_FILE names that CA.
TEST_F(PrintPdf, HttpsNoteIsTrustedOnlyThroughTheSystemsCertificates) {
  const fs::path dir = work_ / "tls";
  fs::create_directories(dir);
  std::ofstream(dir / "san.ext") << "subjectAltName=IP:127.0.0.1\n";
  const std::string d = "'" + dir.string() + "/";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const std::string commands =
      "openssl req -x509" + ec + " -keyout " + d + "ca.key' -out " + d + "ca.pem' -days 2 -subj '/CN=Kirna Uji CA'" +
      " && openssl req" + ec + " -keyout " + d + "server.key' -out " + d + "server.csr' -subj '/CN=127.0.0.1'" +
      " && openssl x509 -req -in " + d + "server.csr' -CA " + d + "ca.pem' -CAkey " + d + "ca.key' -CAcreateserial" +
      " -out " + d + "server.pem' -days 2 -extfile " + d + "san.ext' 2>/dev/null >/dev/null";
  ASSERT_EQ(std::system(("(" + commands + ") 2>/dev/null").c_str()), 0) << commands;

  httplib::SSLServer tls((dir / "server.pem").c_str(), (dir / "server.key").c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/nota.pdf", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPdf, "application/pdf"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(1ms);
  const Json body = {{"url", "https://127.0.0.1:" + std::to_string(port) + "/nota.pdf"}};

  // SSL_CERT_FILE is unset for the first request and names the test CA for the second. Its old
  // value is restored straight after both requests.
  const char* old = std::getenv("SSL_CERT_FILE");
  const std::optional<std::string> old_cert_file = old ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv("SSL_CERT_FILE");
  const Answer untrusted = post(body);
  ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
  const Answer trusted = post(body);
  if (old_cert_file) {
    ::setenv("SSL_CERT_FILE", old_cert_file->c_str(), 1);
  } else {
    ::unsetenv("SSL_CERT_FILE");
  }
  tls.stop();
  serving.join();

  EXPECT_EQ(untrusted.status, 502);
  EXPECT_EQ(untrusted.body.value("message", "").rfind("Tidak bisa mengambil nota dari server: ", 0), 0u)
      << untrusted.body;
  // The untrusted failure uses the download prefix and mentions the untrusted certificate.
  EXPECT_NE(untrusted.body.value("message", "").find("tidak tepercaya"), std::string::npos) << untrusted.body;
  EXPECT_EQ(trusted.status, 200) << trusted.body;
  ASSERT_EQ(gdi_calls().size(), 1u);
  EXPECT_EQ(gdi_calls()[0].content, kPdf);
}

TEST(PilihMesinGdi, OnlyExactlySumatraMeansSumatra) {
  // Only the exact text "sumatra" selects SumatraPDF. Case changes and a trailing space all mean
  // GDI.
  EXPECT_FALSE(pilih_mesin_gdi("sumatra"));
  for (const char* other : {"auto", "", "gdi", "Sumatra", "sumatra ", "SUMATRA"}) {
    EXPECT_TRUE(pilih_mesin_gdi(other)) << other;
  }
}

}  // namespace
}  // namespace kirna::pdf
