// The CUPS print device against a real private cupsd: a queue made from a
// PPD that states 240 × 144 dpi and A4 margins and passes PDF jobs through
// unchanged to a capture server, so the captured job is the device's PDF.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/process.h"
#include "e2e/harness/test_ppd.h"
#include "e2e/harness/wait.h"
#include "platform/print_device.h"
#include "platform/print_device_linux.h"

namespace kirna::e2e {
namespace {

using platform::GreyImage;
using platform::PrintDeviceError;
using platform::PrintDocument;
using platform::PrintJobOptions;

constexpr auto kLimit = std::chrono::milliseconds(10000);

class CupsPrintDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The PPD is written into the scheduler's own directory before lpadmin reads it.
    const auto ppd = cupsd.dir() / "kirna-test.ppd";
    std::ofstream(ppd) << kTestPpd240x144;
    // The lpadmin options -E enable the queue and let it accept jobs, -v points it at the capture
    // server's port (snmp=false turns off the socket backend's SNMP query), and -P installs the
    // PPD.
    cupsd.admin({"lpadmin", "-p", "nota", "-E", "-v",
                 "socket://127.0.0.1:" + std::to_string(printer.port()) + "/?snmp=false", "-P", ppd.string()});
  }

  std::unique_ptr<PrintDocument> open(const std::string& queue, const PrintJobOptions& options = {}) {
    // Each call opens a new document against the queue, with kLimit as the time limit.
    return platform::open_cups_print_document(queue, options, kLimit);
  }

  // Every job the scheduler knows of, finished or not.
  std::string all_jobs() { return cupsd.admin({"lpstat", "-W", "all", "-o"}); }

  // The output of a poppler tool on `pdf`, written to a file first.
  std::string poppler(const std::vector<std::string>& tool, const std::string& pdf) {
    // Each call writes a new numbered file, so PDFs captured earlier in the same test are never
    // overwritten.
    const auto file = cupsd.dir() / ("captured-" + std::to_string(++files_) + ".pdf");
    std::ofstream(file, std::ios::binary) << pdf;
    std::vector<std::string> argv = tool;
    argv.push_back(file.string());
    return run_command(argv).output;
  }

  // Returns -1 when pdfinfo prints no "Pages:" line, for example when the capture is not a
  // readable PDF.
  int page_count(const std::string& pdf) {
    std::smatch m;
    std::string info = poppler({"pdfinfo"}, pdf);
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
  }

  PrivateCupsd cupsd;
  CaptureServer printer;
  int files_ = 0;
  // 480 × 288 grey pixels: drawn one pixel per dot.
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(480 * 288, 0x40);
  GreyImage image_{pixels_.data(), 480, 288, 480};
};

TEST_F(CupsPrintDeviceTest, MeasurementsComeFromTheQueuesPpd) {
  struct Case {
    const char* what;
    PrintJobOptions options;
    platform::PrintMeasurements expected;
  } cases[] = {
      {"default", {}, {240, 144, 1920, 1648, 24, 18}},
      {"landscape", {2, std::nullopt}, {144, 240, 1648, 1920, 18, 24}},
      // A5 keeps the queue's margins: (14800 − 670) × 240 / 2540.
      {"A5", {1, 11}, {240, 144, 1335, 1154, 24, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only reads the measurements. The document is never started, so no job is created.
    auto m = open("nota", c.options)->measurements();
    EXPECT_EQ(m.dpi_x, c.expected.dpi_x);
    EXPECT_EQ(m.dpi_y, c.expected.dpi_y);
    EXPECT_EQ(m.printable_width, c.expected.printable_width);
    EXPECT_EQ(m.printable_height, c.expected.printable_height);
    EXPECT_EQ(m.offset_x, c.expected.offset_x);
    // Landscape swaps every pair of values. A5 keeps the 240 × 144 dpi and the offsets but shrinks
    // the printable area. Worked example for A4: (21000 − 670) × 240 / 2540 ≈ 1920 dots wide.
    EXPECT_EQ(m.offset_y, c.expected.offset_y);
  }
}

TEST_F(CupsPrintDeviceTest, ARawQueueCountsAsA4At300DpiWithoutMargins) {
  // A raw queue has no PPD, so the device falls back to a fixed page.
  cupsd.add_raw_queue("rol", printer.port());
  auto m = open("rol")->measurements();
  EXPECT_EQ(m.dpi_x, 300);
  EXPECT_EQ(m.dpi_y, 300);
  // 2480 × 3508 is 210 × 297 mm at 300 dpi: 210 / 25.4 × 300 ≈ 2480.
  EXPECT_EQ(m.printable_width, 2480);
  EXPECT_EQ(m.printable_height, 3508);
  EXPECT_EQ(m.offset_x, 0);
  EXPECT_EQ(m.offset_y, 0);
}

TEST_F(CupsPrintDeviceTest, OnePageArrivesAsOnePdfJobAtTheQueuesResolution) {
  auto doc = open("nota");
  doc->start_doc("Kirna Invoice");
  doc->start_page();
  doc->draw_grey(image_, -24, 0, 480, 288);  // from the paper's left edge
  doc->end_page();
  // Gives the scheduler 300 ms to show any early job. An empty job list then shows that the page
  // is held until end_doc.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(all_jobs(), "") << "nothing may reach the queue before end_doc";
  doc->end_doc();

  auto docs = printer.wait_for(1);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].substr(0, 5), "%PDF-");
  EXPECT_EQ(page_count(docs[0]), 1);
  std::string info = poppler({"pdfinfo"}, docs[0]);
  // 595 × 842 pt is an A4 sheet.
  EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
  std::string list = poppler({"pdfimages", "-list"}, docs[0]);
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi
  std::smatch m;
  // Matches the pdfimages row for page 1, image 0, 480 × 288 pixels at 8 bits per component, and
  // captures the x-ppi and y-ppi columns. 240 and 144 mean one image pixel per printer dot.
  ASSERT_TRUE(std::regex_search(list, m,
                                std::regex(R"(\n\s*1\s+0\s+image\s+480\s+288\s+\S+\s+\d+\s+8\s+image\s+\S+\s+\d+\s+\d+\s+(\d+)\s+(\d+))")))
      << list;
  EXPECT_EQ(m[1], "240");
  EXPECT_EQ(m[2], "144");
  // lpstat -o prints one line per job, so after the queue drains, exactly one line means exactly
  // one job.
  EXPECT_TRUE(poll_until([&] { return cupsd.pending_jobs().empty(); }, 15s));
  std::string jobs = all_jobs();
  EXPECT_EQ(std::count(jobs.begin(), jobs.end(), '\n'), 1) << jobs;
}

TEST_F(CupsPrintDeviceTest, ThreePagesAreOneJobOfThreePages) {
  auto doc = open("nota");
  doc->start_doc("Kirna Invoice");
  for (int page = 0; page < 3; ++page) {
    doc->start_page();
    // Page 1 is left blank but must still count as a page. The other pages draw at y = 0 and y =
    // 600.
    if (page != 1) doc->draw_grey(image_, 0, 300 * page, 480, 288);
    doc->end_page();
  }
  doc->end_doc();
  auto docs = printer.wait_for(1);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(page_count(docs[0]), 3);
  EXPECT_TRUE(poll_until([&] { return cupsd.pending_jobs().empty(); }, 15s));
  std::string jobs = all_jobs();
  EXPECT_EQ(std::count(jobs.begin(), jobs.end(), '\n'), 1) << jobs;
  // Waiting 1 s for a second document still returns one, so the three pages did not arrive as
  // separate jobs.
  EXPECT_EQ(printer.wait_for(2, 1s).size(), 1u);
}

// The job's attributes as the scheduler keeps them: "name=value" lines.
std::string job_attributes(int job_id) {
  // Sends an IPP Get-Job-Attributes request through libcups. cupsDoRequest frees the request, so
  // only the response is deleted here.
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
               ("ipp://localhost/jobs/" + std::to_string(job_id)).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string text;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
    // Unnamed attributes are skipped, so each line of the result has a name.
    if (ippGetName(a) == nullptr) continue;
    char value[1024];
    // Values longer than the 1024-byte buffer are truncated, which is enough for the short
    // attributes checked here.
    ippAttributeString(a, value, sizeof value);
    text += std::string(ippGetName(a)) + "=" + value + "\n";
  }
  ippDelete(response);
  return text;
}

TEST_F(CupsPrintDeviceTest, OrientationAndPaperGoIntoTheJob) {
  auto doc = open("nota", PrintJobOptions{2, 11});  // landscape A5
  doc->start_doc("Kirna Invoice");
  doc->start_page();
  doc->draw_grey(image_, 0, 0, 480, 288);
  doc->end_page();
  doc->end_doc();
  auto docs = printer.wait_for(1);
  ASSERT_EQ(docs.size(), 1u);
  // The page is the turned sheet: A5 is 420 × 595 pt.
  std::string info = poppler({"pdfinfo"}, docs[0]);
  // Landscape turns the A5 sheet, so its width comes first.
  EXPECT_NE(info.find("595 x 420 pts"), std::string::npos) << info;

  std::smatch m;
  std::string jobs = all_jobs();
  // lpstat -o lines begin with "<queue>-<job id> ". The number captured here is the job id passed
  // to job_attributes.
  ASSERT_TRUE(std::regex_search(jobs, m, std::regex(R"(^nota-(\d+) )"))) << jobs;
  std::string attrs = job_attributes(std::stoi(m[1]));
  EXPECT_NE(attrs.find("orientation-requested=landscape\n"), std::string::npos) << attrs;
  EXPECT_NE(attrs.find("media=iso_a5_148x210mm\n"), std::string::npos) << attrs;
  EXPECT_NE(attrs.find("document-format-supplied=application/pdf\n"), std::string::npos) << attrs;
  EXPECT_NE(attrs.find("job-name=Kirna Invoice\n"), std::string::npos) << attrs;
}

TEST_F(CupsPrintDeviceTest, AbortedOrUnendedDocumentsLeaveNoJob) {
  {
    auto doc = open("nota");
    doc->start_doc("aborted");
    doc->start_page();
    doc->draw_grey(image_, 0, 0, 480, 288);
    doc->end_page();
    doc->abort_doc();
  }
  {
    auto doc = open("nota");
    doc->start_doc("never ended");
    doc->start_page();
  }
  EXPECT_EQ(all_jobs(), "");
  EXPECT_TRUE(printer.wait_for(1, 1s).empty());
}

TEST_F(CupsPrintDeviceTest, UnknownQueueFailsWith1801BeforeAnyJob) {
  // An unknown name, an empty name and an instance-style name with "/" must all be refused at
  // OpenPrinter with 1801.
  for (const char* name : {"tidak-ada", "", "nota/draft"}) {
    try {
      open(name);
      ADD_FAILURE() << "opened '" << name << "'";
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.code(), 1801) << name;
      EXPECT_EQ(e.function(), "OpenPrinter") << name;
    }
  }
  EXPECT_EQ(all_jobs(), "");
}

TEST_F(CupsPrintDeviceTest, AStoppedQueueIsRefusedBeforeDrawing) {
  cupsd.stop_queue("nota");
  try {
    // Here the stopped queue is refused when it is opened, with code 21. Only the code is checked,
    // not the function name.
    open("nota");
    ADD_FAILURE() << "a stopped queue was opened";
  } catch (const PrintDeviceError& e) {
    EXPECT_EQ(e.code(), 21);
  }
  EXPECT_EQ(all_jobs(), "");
}

TEST_F(CupsPrintDeviceTest, ASchedulerThatIsDownIsNotAnUnknownPrinter) {
  cupsd.shut_down();
  try {
    open("nota");
    ADD_FAILURE() << "opened without a scheduler";
  } catch (const PrintDeviceError& e) {
    // With no scheduler the open still fails in OpenPrinter, but with a code other than "invalid
    // printer name".
    EXPECT_NE(e.code(), 1801);
    EXPECT_EQ(e.function(), "OpenPrinter");
  }
}

}  // namespace
}  // namespace kirna::e2e
