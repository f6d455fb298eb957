// POST /print-pdf as the agent registers it (add_pdf_routes, the shipped
// engines): a note from a loopback server printed by the agent's own GDI
// printer onto the folder spooler, whose printer folder receives the PDF.
#include "pdf/pdf_routes.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/spooler.h"
#include "platform/spooler_folder.h"
#include "service/served_app.h"
#include "settings/config.h"

namespace kirna::pdf {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Writes a two-page A5 PDF with Qt to path and returns its bytes; the inner block ends the painter
// and destroys the writer before the file is read back, so the bytes read are the finished file.
std::string two_page_pdf(const fs::path& path) {
  {
    QPdfWriter writer(QString::fromStdString(path.string()));
    // At 72 dots per inch one painter unit is one PDF point, so each rectangle starts half an inch
    // from the page corner.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.fillRect(QRectF(36, 36, 200, 60), Qt::black);
    // The second page is what the first test later counts with pdfinfo ("Pages: 2").
    writer.newPage();
    painter.fillRect(QRectF(36, 36, 100, 60), Qt::black);
    painter.end();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs a shell command and returns everything it wrote to stdout, read in 512-byte chunks; if
// popen fails the result is empty, so a missing pdfinfo shows up as a failed regex match.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe)) out += chunk.data();
    pclose(pipe);
  }
  return out;
}

// Each test gets a temporary printer folder behind the folder spooler, TMPDIR pointed into the
// same temporary tree, a loopback server serving the notes, and the agent's app with the PDF
// routes served.
class PrintPdfRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    fs::create_directories(printers() / "Nota-Q");
    // The .default file names Nota-Q; the first test posts no printer_name and still expects its
    // document in Nota-Q.
    std::ofstream(printers() / ".default") << "Nota-Q";
    fs::create_directories(dir() / "tmp");
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    ::setenv("TMPDIR", (dir() / "tmp").c_str(), 1);
    platform::set_spooler(std::make_unique<platform::FolderSpooler>(printers()));
    settings::CFG.replace(settings::Settings{});

    note_ = two_page_pdf(dir() / "nota.pdf");
    notes_.Get("/nota.pdf", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(note_, "application/pdf");
    });
    // Starts with a PDF header but is not a PDF, to drive the error path.
    notes_.Get("/rusak.pdf", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("%PDF-1.4 bukan pdf", "application/pdf");
    });
    // Port 0 binding picks a free port; url() builds request addresses from it.
    port_ = notes_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { notes_.listen_after_bind(); });
    while (!notes_.is_running()) std::this_thread::sleep_for(1ms);

    add_pdf_routes(app_);
    served_ = std::make_unique<testing::ServedApp>(app_);
  }
  // Stops the served app before the note server it may still be downloading from, and joins the
  // listener thread before the spooler and TMPDIR are reset.
  void TearDown() override {
    served_.reset();
    notes_.stop();
    serving_.join();
    platform::set_spooler(nullptr);
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // Holds after success and after failure alike: the downloaded note must not outlive its
    // request.
    EXPECT_TRUE(fs::is_empty(dir() / "tmp"));
  }

  fs::path dir() const { return temp_.path().toStdString(); }
  fs::path printers() const { return dir() / "printers"; }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<fs::path> printed() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(printers() / "Nota-Q")) {
      // Names starting with a dot are skipped, so only finished documents are counted.
      if (entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
    return files;
  }

  QTemporaryDir temp_;
  std::optional<std::string> old_tmpdir_;
  std::string note_;
  httplib::Server notes_;
  int port_ = -1;
  std::thread serving_;
  service::ServiceApp app_;
  std::unique_ptr<testing::ServedApp> served_;
};

TEST_F(PrintPdfRoute, NoteComesOutOnTheDefaultPrinterAsOneDocument) {
  auto res = served_->client()->Post("/print-pdf", Json{{"url", url("/nota.pdf")}}.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"status":"success","mesin":"gdi"})"));
  const auto files = printed();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), "000001-Kirna Invoice.pdf");
  // Both pages in one file shows the note went out as one document, not one per page.
  EXPECT_THAT(run("pdfinfo '" + files[0].string() + "'"), ::testing::ContainsRegex("Pages: +2\n"));
}

// A 500 with status "error" and a non-empty message, nothing printed, and then a normal request
// with an explicit printer still prints exactly one file.
TEST_F(PrintPdfRoute, BrokenPdfIsTheGenericFailureAndTheServiceGoesOn) {
  auto broken = served_->client()->Post("/print-pdf", Json{{"url", url("/rusak.pdf")}}.dump(), "application/json");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 500);
  const Json body = Json::parse(broken->body);
  EXPECT_EQ(body.value("status", ""), "error");
  EXPECT_FALSE(body.value("message", "").empty());
  EXPECT_TRUE(printed().empty());

  auto next = served_->client()->Post("/print-pdf", Json{{"url", url("/nota.pdf")}, {"printer_name", "Nota-Q"}}.dump(),
                                      "application/json");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(printed().size(), 1u);
}

}  // namespace
}  // namespace kirna::pdf
