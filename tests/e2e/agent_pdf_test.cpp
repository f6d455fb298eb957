// PDF notes through the built agent: a loopback server serves the note, the
// agent downloads it, rasterises each page per axis and prints it on a
// private cupsd queue whose PPD states 240 × 144 dpi; the queue hands the
// PDF job to a capture server, where poppler reads back the image's
// resolution on each axis. The failure replies come from the same process.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/agent_process.h"
#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/process.h"
#include "e2e/harness/temp_dir.h"
#include "e2e/harness/test_ppd.h"

namespace kirna::e2e {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// An A4 note with a black bar in its upper half, as bytes.
std::string a4_note(const fs::path& where) {
  {
    // At 72 dpi painter units are points, so the 300 × 200 bar at (72, 72) sits in the upper half
    // of the roughly 595 × 842 point A4 page.
    QPdfWriter writer(QString::fromStdString(where.string()));
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.fillRect(QRectF(72, 72, 300, 200), Qt::black);
  }
  // The inner block has already destroyed the painter and writer, so the file is complete when it
  // is read back.
  std::ifstream in(where, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The suite's web server, on loopback: the note and the ways a server
// refuses.
class NoteServer {
 public:
  // /nota.pdf serves the note. /ditolak answers 403 with a JSON message, and /halaman answers 200
  // with HTML instead of a PDF.
  explicit NoteServer(std::string pdf) : pdf_(std::move(pdf)) {
    server_.Get("/nota.pdf", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(pdf_, "application/pdf");
    });
    server_.Get("/ditolak", [](const httplib::Request&, httplib::Response& res) {
      res.status = 403;
      res.set_content(R"({"message": "Sesi habis, login ulang"})", "application/json");
    });
    server_.Get("/halaman", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>login</html>", "text/html");
    });
    // Binds a free loopback port first, then serves on a thread. The destructor stops the server
    // and joins that thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~NoteServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  std::string pdf_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class AgentPdf : public ::testing::Test {
 protected:
  // The queue's PPD states 240 × 144 dpi, and its socket URI leads to the capture server with SNMP
  // off. The second lpadmin makes "nota" the default, which the default-printer case relies on.
  static void SetUpTestSuite() {
    cupsd_ = new PrivateCupsd();
    capture_ = new CaptureServer();
    const auto ppd = cupsd_->dir() / "nota.ppd";
    std::ofstream(ppd) << kTestPpd240x144;
    cupsd_->admin({"lpadmin", "-p", "nota", "-E", "-v",
                   "socket://127.0.0.1:" + std::to_string(capture_->port()) + "/?snmp=false", "-P", ppd.string()});
    cupsd_->admin({"lpadmin", "-d", "nota"});
    temp_ = new TempDir();
    // Created after temp_, since the note is written into its directory.
    notes_ = new NoteServer(a4_note(temp_->path() / "nota.pdf"));
    fs::create_directories(temp_->path() / "tmp");
    AgentOptions options;
    options.env = cupsd_->client_env();
    options.env["KIRNA_SPOOLER"] = "cups";
    // The agent's temporary notes go to this directory, which TearDown checks after each test.
    options.env["TMPDIR"] = (temp_->path() / "tmp").string();
    agent_ = new AgentProcess(std::move(options));
  }
  // The temporary directory goes last, after everything that may still use it.
  static void TearDownTestSuite() {
    delete agent_;
    delete notes_;
    delete capture_;
    delete cupsd_;
    delete temp_;
  }
  // Runs after every test: each entry still in the agent's temporary directory is a separate
  // failure.
  void TearDown() override {
    // Every request removes its own temporary note.
    for (const auto& entry : fs::directory_iterator(temp_->path() / "tmp")) {
      ADD_FAILURE() << "left behind: " << entry.path();
    }
  }

  // The body and content type are passed as given, so a case can send text that is not JSON.
  httplib::Result post(const std::string& body, const std::string& type = "application/json") const {
    httplib::Client client(agent_->host(), agent_->port());
    client.set_read_timeout(60, 0);
    return client.Post("/print-pdf", body, type);
  }
  // Writes the job to a numbered file outside tmp, so TearDown does not count it. Then runs the
  // poppler tool on it; pdfimages gets -list to print its image table.
  std::string poppler(const std::string& tool, const std::string& pdf) const {
    const fs::path file = temp_->path() / ("job-" + std::to_string(++jobs_read_) + ".pdf");
    std::ofstream(file, std::ios::binary) << pdf;
    std::vector<std::string> argv{tool};
    if (tool == "pdfimages") argv.push_back("-list");
    argv.push_back(file.string());
    return run_command(argv).output;
  }

  static PrivateCupsd* cupsd_;
  static CaptureServer* capture_;
  static TempDir* temp_;
  static NoteServer* notes_;
  static AgentProcess* agent_;
  // Jobs expected at the capture server so far, across all tests of the suite.
  static inline std::size_t printed_ = 0;
  static inline int jobs_read_ = 0;
};

PrivateCupsd* AgentPdf::cupsd_ = nullptr;
CaptureServer* AgentPdf::capture_ = nullptr;
TempDir* AgentPdf::temp_ = nullptr;
NoteServer* AgentPdf::notes_ = nullptr;
AgentProcess* AgentPdf::agent_ = nullptr;

// The second case pads the URL with spaces and names no printer, so it relies on the agent
// trimming the URL and using the default queue.
TEST_F(AgentPdf, NoteComesOutAtTheQueuesResolutionOnEachAxis) {
  struct Case {
    const char* what;
    json body;
    const char* log_line;
  } cases[] = {
      {"named printer", {{"url", notes_->url("/nota.pdf")}, {"printer_name", "nota"}}, "PDF -> nota"},
      {"the default printer", {{"url", "  " + notes_->url("/nota.pdf") + " "}}, "PDF -> printer default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = post(c.body.dump());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // This engine's reply names it as "gdi" under "mesin".
    EXPECT_EQ(json::parse(res->body), json::parse(R"({"status": "success", "mesin": "gdi"})"));
    EXPECT_TRUE(agent_->wait_for_output(c.log_line));

    // Waits up to 30 seconds for the job count to reach printed_.
    const auto jobs = capture_->wait_for(++printed_, std::chrono::seconds(30));
    ASSERT_EQ(jobs.size(), printed_);
    const std::string& job = jobs.back();
    ASSERT_EQ(job.rfind("%PDF", 0), 0u) << "the queue did not receive a PDF";
    EXPECT_THAT(poppler("pdfinfo", job), ContainsRegex("Pages: +1\n"));
    // One image, 240 pixels per inch across and 144 down: each axis by the
    // printer's own resolution.
    EXPECT_THAT(poppler("pdfimages", job), ContainsRegex(" 240 +144 "));
  }
  // Checked once, after both notes have printed.
  EXPECT_TRUE(agent_->wait_for_output("PDF dicetak langsung oleh agent"));
}

// Each case must fail with its status and message. The "no server" case uses loopback port 1,
// where it expects nothing to listen.
TEST_F(AgentPdf, RefusalsGetTheirRepliesAndTheServiceKeepsServing) {
  struct Case {
    const char* what;
    std::string body;
    std::string type;
    int status;
    // The "…" is three bytes in UTF-8, so the suffix test below compares three bytes. A message of
    // "…" alone leaves an empty prefix that matches anything, which is why a non-empty message is
    // also required.
    std::string message;  // exact, or a prefix when it ends in "…"
  } cases[] = {
      {"server's own message", json{{"url", notes_->url("/ditolak")}}.dump(), "application/json", 502,
       "Sesi habis, login ulang"},
      {"an HTML page", json{{"url", notes_->url("/halaman")}}.dump(), "application/json", 502,
       "Server menolak permintaan cetak"},
      {"no server", json{{"url", "http://127.0.0.1:1/nota.pdf"}}.dump(), "application/json", 502,
       "Tidak bisa mengambil nota dari server: …"},
      {"blank URL", json{{"url", "   "}}.dump(), "application/json", 400, "URL nota tidak disebut"},
      {"unknown printer", json{{"url", notes_->url("/nota.pdf")}, {"printer_name", "hilang"}}.dump(),
       "application/json", 500, "(1801, 'OpenPrinter', …"},
      {"not JSON", "url=http://x", "text/plain", 500, "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = post(c.body, c.type);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    const json reply = json::parse(res->body);
    EXPECT_EQ(reply["status"], "error");
    const std::string message = reply.value("message", "");
    const std::string ellipsis = "…";
    if (c.message.size() >= ellipsis.size() &&
        c.message.compare(c.message.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
      EXPECT_EQ(message.rfind(c.message.substr(0, c.message.size() - ellipsis.size()), 0), 0u) << message;
      EXPECT_FALSE(message.empty());
    } else {
      EXPECT_EQ(message, c.message);
    }
  }
  // Nothing reached the printer, and the agent still answers.
  EXPECT_EQ(capture_->wait_for(printed_ + 1, std::chrono::milliseconds(500)).size(), printed_);
  httplib::Client client(agent_->host(), agent_->port());
  // A request after all the failures shows the service still answers.
  auto health = client.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// The other engine through the same built agent: PdfEngine "sumatra" hands
// the downloaded note to the viewer named by SumatraPath, here a stand-in
// that records its arguments and the note it was given.
TEST_F(AgentPdf, SumatraEngineGetsTheNoteAndTheKeptSettings) {
  // A script that writes each argument on its own line to args.txt, then copies its last argument,
  // the note path, to note.pdf.
  TempDir viewer_dir;
  const fs::path viewer = viewer_dir.path() / "SumatraPDF";
  const fs::path record = viewer_dir.path() / "args.txt";
  const fs::path note_copy = viewer_dir.path() / "note.pdf";
  {
    std::ofstream script(viewer);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n"
           << "for a in \"$@\"; do last=\"$a\"; done\n"
           << "cp \"$last\" '" << note_copy.string() << "'\n";
  }
  // owner_all includes execute, so the agent can run the script.
  fs::permissions(viewer, fs::perms::owner_all);
  // A second agent for this test alone, with its own settings. It is destroyed at the end of the
  // test, before TearDown checks the temporary directory they share.
  AgentOptions options;
  options.settings = {{"PdfEngine", "sumatra"}, {"SumatraPath", viewer.string()}};
  options.env = cupsd_->client_env();
  options.env["KIRNA_SPOOLER"] = "cups";
  options.env["TMPDIR"] = (temp_->path() / "tmp").string();
  AgentProcess agent(std::move(options));

  httplib::Client client(agent.host(), agent.port());
  client.set_read_timeout(60, 0);
  // The quoted, spaced printer name must arrive as a single argument. The settings expect trimming
  // and lower-casing, with "booklet" dropped: " Landscape , PAPER=A4 , booklet" becomes
  // "landscape,paper=a4".
  const json body = {{"url", notes_->url("/nota.pdf")},
                     {"printer_name", "Kasir \"Lantai 2\""},
                     {"print_settings", " Landscape , PAPER=A4 , booklet"}};
  auto res = client.Post("/print-pdf", body.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(json::parse(res->body), json::parse(R"({"status": "success"})"));

  std::ifstream in(record);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  // Seven arguments. The last is compared with itself, since its path is chosen by the agent.
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args,
            (std::vector<std::string>{"-print-to", "Kasir \"Lantai 2\"", "-print-settings", "landscape,paper=a4",
                                      "-silent", "-exit-when-done", args[6]}));
  // The note's temporary name carries the "kirna-nota-" prefix.
  EXPECT_THAT(args[6], HasSubstr("kirna-nota-"));
  // The viewer saw the downloaded note itself; the agent removed its copy.
  std::ifstream copied(note_copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}).rfind("%PDF", 0), 0u);
  // The path the viewer was given is gone once the request has answered.
  EXPECT_FALSE(fs::exists(args[6]));
}

}  // namespace
}  // namespace kirna::e2e
