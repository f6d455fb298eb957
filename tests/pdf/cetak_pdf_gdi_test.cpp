// cetak_pdf_gdi end to end on the folder spooler's print device: a PDF
// written here goes through planning, rasterising and the device and comes
// out as one PDF document in the printer's folder, read back with poppler.
#include "pdf/cetak_pdf_gdi.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "platform/spooler_folder.h"

namespace kirna::pdf {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// A4 pages in points; `bars` of them carry a black bar, the others are blank.
void write_a4_pdf(const fs::path& path, const std::vector<bool>& bars) {
  QPdfWriter writer(QString::fromStdString(path.string()));
  // At 72 dpi one painter unit is one point, so each bar is 300 x 100 pt, placed one inch from the
  // top-left corner of the page.
  writer.setResolution(72);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // The writer already holds the first page, so a new page is opened only before the second and
    // later ones. A false entry leaves its page blank.
    if (i > 0) writer.newPage();
    if (bars[i]) painter.fillRect(QRectF(72, 72, 300, 100), Qt::black);
  }
  painter.end();
}

std::string run(const std::string& command) {
  std::string out;
  // If popen fails, the empty string is returned, and the regex expectations on it then fail.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe)) out += chunk.data();
    pclose(pipe);
  }
  return out;
}

class CetakPdfGdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    fs::create_directories(printers() / "Laser");
    // Each test prints through a folder spooler rooted at printers(), with Laser as its only
    // printer folder. TearDown clears the spooler again.
    platform::set_spooler(std::make_unique<platform::FolderSpooler>(printers()));
  }
  void TearDown() override { platform::set_spooler(nullptr); }

  fs::path dir() const { return temp_.path().toStdString(); }
  fs::path printers() const { return dir() / "printers"; }
  std::vector<fs::path> printed() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(printers() / "Laser")) {
      // Entries whose names start with a dot are not counted as printed documents.
      if (entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
    return files;
  }

  QTemporaryDir temp_;
};

TEST_F(CetakPdfGdiTest, EveryPageBecomesAPageOfOneDocumentAtTheDeviceResolution) {
  const fs::path note = dir() / "nota.pdf";
  write_a4_pdf(note, {true, false, true});
  cetak_pdf_gdi(note.string(), "Laser");

  const auto files = printed();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), "000001-Kirna Invoice.pdf");
  EXPECT_THAT(run("pdfinfo '" + files[0].string() + "'"), ContainsRegex("Pages: +3\n"));
  // Two pages with content, each one image at the device's 300 dpi; the
  // blank page is a page without an image.
  const std::string images = run("pdfimages -list '" + files[0].string() + "'");
  // In a pdfimages -list row, the page number comes first and then the image number, so page 1
  // holds image 0 and page 3 holds image 1.
  EXPECT_THAT(images, ContainsRegex("\n +1 +0 +image "));
  EXPECT_THAT(images, ContainsRegex("\n +3 +1 +image "));
  // Page 2 is the blank page, so no image row may name it.
  EXPECT_THAT(images, ::testing::Not(ContainsRegex("\n +2 +[0-9]+ +image ")));
  EXPECT_THAT(images, ContainsRegex(" 300 +300 "));
}

TEST_F(CetakPdfGdiTest, FailuresBeforeTheDocumentLeaveNothingBehind) {
  const fs::path note = dir() / "nota.pdf";
  write_a4_pdf(note, {true});
  const fs::path broken = dir() / "rusak.pdf";
  std::ofstream(broken) << "%PDF-1.4 bukan pdf";

  try {
    // An unknown printer name must throw. Its message is checked only for the text 1801.
    cetak_pdf_gdi(note.string(), "Tidak Ada");
    FAIL() << "an unknown printer printed";
  } catch (const std::exception& failure) {
    EXPECT_THAT(failure.what(), HasSubstr("1801"));
  }
  // A file with only a PDF header must throw, and so must a missing file. printed() being empty
  // afterwards shows that none of the three failures left a document in the folder.
  EXPECT_THROW(cetak_pdf_gdi(broken.string(), "Laser"), std::exception);
  EXPECT_THROW(cetak_pdf_gdi((dir() / "tidak-ada.pdf").string(), "Laser"), std::exception);
  EXPECT_TRUE(printed().empty());
}

TEST_F(CetakPdfGdiTest, NoscaleOfAHugePageIsRefusedWithAClearText) {
  const fs::path note = dir() / "besar.pdf";
  QPdfWriter writer(QString::fromStdString(note.string()));
  writer.setResolution(72);
  // 14400 pt is 200 inches. ExactMatch keeps Qt from snapping this size to a standard paper size.
  writer.setPageLayout(QPageLayout(QPageSize(QSizeF(14400, 14400), QPageSize::Point, {}, QPageSize::ExactMatch),
                                   QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
  painter.end();

  try {
    cetak_pdf_gdi(note.string(), "Laser", "noscale");
    FAIL() << "a 200-inch page was printed without scaling";
  } catch (const std::exception& failure) {
    EXPECT_THAT(failure.what(), HasSubstr("terlalu besar"));
  }
  EXPECT_TRUE(printed().empty());  // the started document was aborted
  // With shrink, the same file fits the printable area and gives exactly one document, so the
  // refusal above came from noscale and not from the file.
  cetak_pdf_gdi(note.string(), "Laser", "shrink");  // fitted, it prints
  EXPECT_EQ(printed().size(), 1u);
}

}  // namespace
}  // namespace kirna::pdf
