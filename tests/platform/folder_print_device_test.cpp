// The folder spooler's printers as print devices: the PDF file a document
// leaves, read back with poppler's pdfinfo and pdfimages.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/print_device.h"
#include "platform/spooler.h"
#include "platform/spooler_folder.h"

namespace kirna::platform {
namespace {
namespace fs = std::filesystem;

// The output of a poppler tool run on `file` (a path this test made).
std::string poppler(const std::string& tool, const fs::path& file) {
  // The path is wrapped in single quotes for the shell and stderr is merged in, so a tool's error
  // text also reaches the assertion messages that print this output.
  std::string command = tool + " '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen gives an empty string, which page_count turns into -1 and image_ppi into no
  // rows.
  if (pipe == nullptr) return "";
  std::string out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

int page_count(const fs::path& pdf) {
  std::smatch m;
  std::string info = poppler("pdfinfo", pdf);
  // pdfinfo prints a line such as Pages: 3, and the digits after it are the count; -1 marks output
  // with no such line.
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// Each image's x-ppi and y-ppi from `pdfimages -list` (columns 13 and 14),
// for images stored losslessly (not JPEG).
std::vector<std::pair<int, int>> image_ppi(const fs::path& pdf) {
  std::vector<std::pair<int, int>> found;
  std::string list = poppler("pdfimages -list", pdf);
  // The second literal image must match the encoding column, so rows stored as jpeg or any other
  // encoding are skipped. Header and separator lines fail the leading digits and are skipped as
  // well.
  std::regex row(R"(^\s*\d+\s+\d+\s+image\s+\d+\s+\d+\s+\S+\s+\d+\s+\d+\s+image\s+\S+\s+\d+\s+\d+\s+(\d+)\s+(\d+))");
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) found.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
  }
  return found;
}

class FolderPrintDeviceTest : public ::testing::Test {
 protected:
  // Each test gets its own randomly named temp root with a kasir printer folder, and installs a
  // FolderSpooler over it for open_print_document and spooler() to use.
  FolderPrintDeviceTest() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("kirna-pdfdev-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_ / "kasir");
    set_spooler(std::make_unique<FolderSpooler>(root_));
  }
  ~FolderPrintDeviceTest() override {
    // The spooler is cleared before its folder is removed, so no later test can reach this test's
    // deleted root through it.
    set_spooler(nullptr);
    fs::remove_all(root_);
  }

  std::vector<fs::path> files_of(const std::string& printer) const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root_ / printer)) files.push_back(e.path());
    return files;
  }

  fs::path root_;
  // A 300 × 150 bitmap, half black and half white, rows padded to 304 bytes.
  std::vector<std::uint8_t> pixels_ = [] {
    // Every byte starts white (0xff), and then the left 150 columns of each row are set to 0; the
    // four padding bytes per row stay white.
    std::vector<std::uint8_t> p(304 * 150, 0xff);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 150; ++x) p[y * 304 + x] = 0;
    return p;
  }();
  GreyImage image_{pixels_.data(), 300, 150, 304};
};

// A4 at 300 dpi is 2480 × 3508 dots with no offset. The landscape options below give the same two
// sizes swapped.
TEST_F(FolderPrintDeviceTest, MeasuresA4At300DpiWithoutMargins) {
  auto doc = open_print_document("kasir", {});
  PrintMeasurements m = doc->measurements();
  EXPECT_EQ(m.dpi_x, 300);
  EXPECT_EQ(m.dpi_y, 300);
  EXPECT_EQ(m.printable_width, 2480);
  EXPECT_EQ(m.printable_height, 3508);
  EXPECT_EQ(m.offset_x, 0);
  EXPECT_EQ(m.offset_y, 0);

  auto landscape = open_print_document("kasir", PrintJobOptions{2, std::nullopt});
  EXPECT_EQ(landscape->measurements().printable_width, 3508);
  EXPECT_EQ(landscape->measurements().printable_height, 2480);
}

TEST_F(FolderPrintDeviceTest, ThreePagesBecomeOnePdfOfThreePages) {
  auto doc = open_print_document("kasir", {});
  doc->start_doc("Kirna Invoice");
  for (int page = 0; page < 3; ++page) {
    doc->start_page();
    // The first page is blank: a page that draws nothing is still a page.
    if (page > 0) doc->draw_grey(image_, 100, 200 * page, 300, 150);
    doc->end_page();
  }
  EXPECT_TRUE(files_of("kasir").empty()) << "nothing may appear before end_doc";
  doc->end_doc();

  auto files = files_of("kasir");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "000001-Kirna Invoice.pdf");
  EXPECT_EQ(page_count(files[0]), 3);
  // Drawn one pixel per dot at 300 dpi, so each image is placed at 300 ppi.
  auto ppi = image_ppi(files[0]);
  // Only the two drawn pages hold images, since the blank first page adds none. On a mismatch the
  // raw listing is printed.
  ASSERT_EQ(ppi.size(), 2u) << poppler("pdfimages -list", files[0]);
  for (auto [x, y] : ppi) {
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
  }
}

TEST_F(FolderPrintDeviceTest, StretchedImagesKeepTheirSizePerAxis) {
  auto doc = open_print_document("kasir", {});
  doc->start_doc("stretch");
  doc->start_page();
  doc->draw_grey(image_, 0, 0, 600, 75);  // twice as wide, half as high
  doc->end_page();
  doc->end_doc();
  auto files = files_of("kasir");
  ASSERT_EQ(files.size(), 1u);
  auto ppi = image_ppi(files[0]);
  ASSERT_EQ(ppi.size(), 1u);
  // A 300 × 150 bitmap stretched to 600 × 75 dots at 300 dpi gives 300/(600/300) = 150 ppi across
  // and 150/(75/300) = 600 ppi down. Each axis is therefore scaled on its own.
  EXPECT_EQ(ppi[0], std::make_pair(150, 600));
}

TEST_F(FolderPrintDeviceTest, NumbersFollowTheRawDocumentsOfThePrinter) {
  // The raw API and the PDF device share one sequence per printer folder. The raw document takes
  // 1, so the PDF takes 2, and the slash and colon in its name become underscores.
  auto* folder = dynamic_cast<FolderSpooler*>(spooler());
  ASSERT_NE(folder, nullptr);
  PrinterHandle h = folder->open_printer("kasir");
  folder->start_doc(h, "raw");
  folder->end_doc(h);
  folder->close_printer(h);

  auto doc = open_print_document("kasir", {});
  doc->start_doc("a/b:c");
  doc->start_page();
  doc->end_page();
  doc->end_doc();
  EXPECT_TRUE(fs::exists(root_ / "kasir" / "000002-a_b_c.pdf"));
}

// Neither abort_doc nor destroying a started document without end_doc may leave any file in the
// printer folder.
TEST_F(FolderPrintDeviceTest, AbortedOrUnendedDocumentsLeaveNothing) {
  {
    auto doc = open_print_document("kasir", {});
    doc->start_doc("aborted");
    doc->start_page();
    doc->draw_grey(image_, 0, 0, 300, 150);
    doc->end_page();
    doc->abort_doc();
  }
  {
    auto doc = open_print_document("kasir", {});
    doc->start_doc("never ended");
    doc->start_page();
    doc->draw_grey(image_, 0, 0, 300, 150);
  }
  EXPECT_TRUE(files_of("kasir").empty());
}

TEST_F(FolderPrintDeviceTest, UnknownPrinterFailsBeforeAnythingExists) {
  // Empty names, names that climb out of the root and hidden folders are each rejected at open
  // time with code 1801 from OpenPrinter.
  for (const char* name : {"nope", "", "../kasir", ".hidden"}) {
    try {
      open_print_document(name, {});
      ADD_FAILURE() << "opened '" << name << "'";
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.code(), 1801) << name;
      EXPECT_EQ(e.function(), "OpenPrinter") << name;
    }
  }
  // Walking the whole root shows the failed opens created nothing; only the fixture's kasir folder
  // remains.
  std::vector<fs::path> everything;
  for (const auto& e : fs::recursive_directory_iterator(root_)) everything.push_back(e.path());
  EXPECT_EQ(everything, std::vector<fs::path>{root_ / "kasir"});
}

// Before start_doc, each page, drawing and ending call throws with its own function name and code
// 6.
TEST_F(FolderPrintDeviceTest, CallsOutOfOrderFailAsTheirFunction) {
  auto doc = open_print_document("kasir", {});
  struct Case {
    const char* function;
    std::function<void()> call;
  } cases[] = {
      {"StartPage", [&] { doc->start_page(); }},
      {"StretchDIBits", [&] { doc->draw_grey(image_, 0, 0, 1, 1); }},
      {"EndPage", [&] { doc->end_page(); }},
      {"EndDoc", [&] { doc->end_doc(); }},
      {"AbortDoc", [&] { doc->abort_doc(); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.function << " succeeded without a document";
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.function(), c.function);
      EXPECT_EQ(e.code(), 6);
    }
  }
  doc->start_doc("twice");
  EXPECT_THROW(doc->start_doc("twice"), PrintDeviceError);
  EXPECT_THROW(doc->draw_grey(image_, 0, 0, 1, 1), PrintDeviceError) << "drawing outside a page";
}

TEST_F(FolderPrintDeviceTest, ABitmapThatDescribesNoPixelsIsRefused) {
  auto doc = open_print_document("kasir", {});
  doc->start_doc("bad");
  doc->start_page();
  // A null buffer, a zero width, a zero height or a short stride are each refused with code 87
  // under StretchDIBits.
  const GreyImage bad[] = {
      {nullptr, 300, 150, 304},
      {pixels_.data(), 0, 150, 304},
      {pixels_.data(), 300, 0, 304},
      {pixels_.data(), 300, 150, 299},  // rows shorter than the width
  };
  for (const auto& image : bad) {
    try {
      doc->draw_grey(image, 0, 0, 10, 10);
      ADD_FAILURE() << "drew " << image.width << " x " << image.height << " stride " << image.stride;
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.code(), 87);
      EXPECT_EQ(e.function(), "StretchDIBits");
    }
  }
}

}  // namespace
}  // namespace kirna::platform
