// Rasterising PDF pages on Qt PDF: small PDFs made here with QPdfWriter (black
// rectangles at known places, sizes in points) are opened, rendered,
// resampled per axis and trimmed.
#include "pdf/page_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf/grey_on_white.h"
#include "pdf/pdf_document.h"

namespace kirna::pdf {
namespace {

using ::testing::HasSubstr;

// A page to draw: its size and the black rectangles on it, all in points
// from the top-left corner.
struct TestPage {
  double width;
  double height;
  std::vector<QRectF> black;
};

// Draws each page at its own size. pages must not be empty, because front() is read for the first
// layout.
void write_pdf(const QString& path, const std::vector<TestPage>& pages) {
  QPdfWriter writer(path);
  writer.setResolution(72);  // painter units are points
  auto layout_for = [](const TestPage& page) {
    return QPageLayout(QPageSize(QSizeF(page.width, page.height), QPageSize::Point, {}, QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
  };
  // The first page's layout is set before the QPainter begins, since beginning to paint starts
  // that page.
  writer.setPageLayout(layout_for(pages.front()));
  QPainter painter(&writer);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      // Each later layout is set before newPage(), so the new page opens at its own size.
      writer.setPageLayout(layout_for(pages[i]));
      writer.newPage();
    }
    for (const QRectF& rect : pages[i].black) painter.fillRect(rect, Qt::black);
  }
  painter.end();
}

void write_bytes(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// A well-formed PDF whose page tree is empty.
std::string zero_page_pdf() {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (const char* object : {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                             "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"}) {
    offsets.push_back(pdf.size());
    pdf += object;
  }
  // startxref must give the byte where the xref keyword starts, so the size is taken before that
  // keyword is appended.
  const std::size_t xref = pdf.size();
  // Subsection 0 3 covers the free entry for object 0 plus the two objects.
  pdf += "xref\n0 3\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    // Each entry is fixed-width: a ten-digit byte offset, generation 00000, n, a space and a
    // newline, 20 bytes in all.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Rows and columns that hold a dark pixel (below mid-grey).
int dark_rows(const QImage& grey, int column) {
  int count = 0;
  for (int y = 0; y < grey.height(); ++y) count += grey.constScanLine(y)[column] < 128;
  return count;
}
int dark_columns(const QImage& grey, int row) {
  int count = 0;
  for (int x = 0; x < grey.width(); ++x) count += grey.constScanLine(row)[x] < 128;
  return count;
}

bool all_white_from(const QImage& grey, int first_row) {
  for (int y = first_row; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) {
      // Only exactly 255 counts as white, so any antialiased grey below the bar's end fails the
      // check.
      if (grey.constScanLine(y)[x] != 255) return false;
    }
  }
  return true;
}

std::vector<uchar> bytes_of(const QImage& image) {
  std::vector<uchar> bytes;
  for (int y = 0; y < image.height(); ++y) {
    // Only width bytes are copied from each row, leaving out scanline padding, so images that
    // differ only in padding compare equal.
    bytes.insert(bytes.end(), image.constScanLine(y), image.constScanLine(y) + image.width());
  }
  return bytes;
}

class PageRasterTest : public ::testing::Test {
 protected:
  std::string pdf(const QString& name, const std::vector<TestPage>& pages) {
    const QString path = dir_.filePath(name);
    write_pdf(path, pages);
    return path.toStdString();
  }
  std::string file(const QString& name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    write_bytes(path, bytes);
    return path.toStdString();
  }
  QTemporaryDir dir_;
};

TEST_F(PageRasterTest, ThreePagesKeepTheirOwnSizesAndContent) {
  // Each page has a full-width bar from the top down to its own depth.
  const std::vector<TestPage> pages = {{200, 300, {{0, 0, 200, 120}}},
                                       {300, 200, {{0, 0, 300, 50}}},
                                       {595, 842, {{0, 0, 595, 421}}}};
  const PdfDocument document(pdf("three.pdf", pages));
  ASSERT_EQ(document.page_count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PageSize size = document.page_size(i);
    EXPECT_NEAR(size.width, pages[i].width, 0.01);
    EXPECT_NEAR(size.height, pages[i].height, 0.01);
    // One pixel per point: no resampling, so the bar's end is exact.
    const int gx = static_cast<int>(pages[i].width), gy = static_cast<int>(pages[i].height);
    const QImage image = rasterise_page(document, i, gx, gy, 1.0);
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(image.size(), QSize(gx, gy));
    // content_bottom is one past the last non-white row. A bar ending at y = 120 covers rows 0 to
    // 119, so 120 is expected.
    EXPECT_EQ(content_bottom(image), static_cast<int>(pages[i].black[0].bottom()));
    EXPECT_EQ(image.pixel(gx / 2, 0), qRgb(0, 0, 0));
  }
}

TEST_F(PageRasterTest, BarEndsAtTheRightRowAfterResampling) {
  // A bar down to 120 pt of a 200 x 300 pt page, rendered at 2 pixels per
  // point (400 x 600) and resampled down the page.
  const PdfDocument document(pdf("bar.pdf", {{200, 300, {{0, 0, 200, 120}}}}));
  struct Case {
    int gy;
    int edge;  // the bar's end in bitmap rows
  };
  // edge is 120 x gy / 300, for example 360 -> 144. reach is 3 when shrinking from 600 rows and
  // ceil(3 x 900 / 600) = 5 for 900 rows, so with gy 900 the bottom must fall between 360 and 365.
  for (const Case c : {Case{600, 240}, Case{360, 144}, Case{150, 60}, Case{900, 360}}) {
    SCOPED_TRACE(c.gy);
    const QImage image = rasterise_page(document, 0, 400, c.gy, 2.0);
    ASSERT_EQ(image.size(), QSize(400, c.gy));
    const std::optional<int> bottom = content_bottom(image);
    ASSERT_TRUE(bottom.has_value());
    // Lanczos-3 reaches three output rows past an edge when shrinking and
    // three source rows when enlarging; at the render's own size the edge
    // stays where it is.
    const int reach = c.gy == 600 ? 0 : static_cast<int>(std::ceil(3 * std::max(1.0, c.gy / 600.0)));
    EXPECT_GE(*bottom, c.edge);
    EXPECT_LE(*bottom, c.edge + reach);
    EXPECT_TRUE(all_white_from(image, *bottom));
    // The row just above the blurred band must still be fully black.
    EXPECT_EQ(image.pixel(200, c.edge - reach - 1), qRgb(0, 0, 0));
    // Cropping keeps rows 0 to bottom - 1, so the cropped image has the same content bottom.
    const QImage cropped = crop_to_content(image, *bottom);
    EXPECT_EQ(cropped.size(), QSize(400, *bottom));
    EXPECT_EQ(content_bottom(cropped), bottom);
  }
}

TEST_F(PageRasterTest, UnequalResolutionsSquashOnlyTheCoarseAxis) {
  // A one-inch square on a 4 x 3 inch page, for a 240 x 144 dpi printer:
  // rendered once at 240 dpi, resampled to 144 dpi down the page only.
  const PdfDocument document(pdf("square.pdf", {{288, 216, {{72, 72, 72, 72}}}}));
  // The page is 4 x 3 inches, so this scale renders it at 960 x 720. 432 rows is 3 inches at 144
  // dpi.
  const double scale = 240.0 / 72;
  const QImage squashed = rasterise_page(document, 0, 960, 432, scale);
  const QImage square = rasterise_page(document, 0, 960, 720, scale);
  ASSERT_EQ(squashed.size(), QSize(960, 432));
  // Row 216 of the squashed image and row 360 of the square one are both 1.5 inches down, through
  // the middle of the square. Column 360 is also its middle. The square is 240 dots across, 144
  // rows in the squashed image and 240 in the other.
  EXPECT_NEAR(dark_columns(squashed, 216), 240, 1);
  EXPECT_NEAR(dark_rows(squashed, 360), 144, 1);
  EXPECT_NEAR(dark_rows(square, 360), 240, 1);
  // Across the page the squashed bitmap matches the 240 x 240 dpi one.
  for (int x = 0; x < 960; ++x) {
    // Resampling down the page only must leave each row's pixels across the page identical to the
    // unresampled render at the same height.
    ASSERT_EQ(squashed.pixel(x, 216), square.pixel(x, 360)) << "column " << x;
  }
}

TEST_F(PageRasterTest, BlankPageHasNoContentButIsAPage) {
  const PdfDocument document(pdf("blank.pdf", {{200, 300, {{0, 0, 200, 10}}}, {200, 300, {}}, {200, 300, {}}}));
  ASSERT_EQ(document.page_count(), 3);
  // 0.75 renders the 200 x 300 pt page at 150 x 225, then resamples it to 200 rows.
  const QImage blank = rasterise_page(document, 1, 150, 200, 0.75);
  EXPECT_EQ(blank.size(), QSize(150, 200));
  EXPECT_EQ(content_bottom(blank), std::nullopt);
  EXPECT_TRUE(all_white_from(blank, 0));
  // Page 0 at the same sizes does have content, so the nullopt above comes from the blank page and
  // not from the scale.
  EXPECT_EQ(content_bottom(rasterise_page(document, 0, 150, 200, 0.75)).has_value(), true);
}

TEST_F(PageRasterTest, FilesThatAreNotUsablePdfsGiveClearErrors) {
  const std::string good = pdf("good.pdf", {{200, 300, {{0, 0, 200, 120}}}});
  std::ifstream in(good, std::ios::binary);
  // The bytes of a valid PDF are read back so that a file cut to its first 40 bytes can be built.
  const std::string good_bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing", dir_.filePath("missing.pdf").toStdString(), "tidak ditemukan"},
      {"directory", dir_.path().toStdString(), "tidak ditemukan"},
      {"empty", file("empty.pdf", ""), "bukan PDF"},
      {"text", file("note.txt", "Terima kasih atas pesanan Anda\n"), "bukan PDF"},
      {"html", file("page.pdf", "<html><body>Error 500</body></html>"), "bukan PDF"},
      {"header only", file("broken.pdf", "%PDF-1.4\n\x01\x02 not a pdf body at all"), "bukan PDF"},
      {"first bytes of a real PDF", file("cut.pdf", good_bytes.substr(0, 40)), "bukan PDF"},
      {"no pages", file("zero.pdf", zero_page_pdf()), "tidak berisi halaman"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      PdfDocument document(c.path);
      ADD_FAILURE() << "opened, " << document.page_count() << " pages";
    } catch (const PdfError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
      // Every message must also name the path it was given.
      EXPECT_THAT(e.what(), HasSubstr(c.path));
    }
  }
}

TEST_F(PageRasterTest, RequestsItCannotRenderGiveClearErrors) {
  // 200 x 200 inches: at 240 dpi that would be 48000 x 48000 pixels.
  const PdfDocument huge(pdf("huge.pdf", {{14400, 14400, {{0, 0, 100, 100}}}}));
  const PdfDocument small(pdf("small.pdf", {{200, 300, {}}}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"page before the first", [&] { rasterise_page(small, -1, 10, 10, 1.0); }, "halaman 0 tidak ada"},
      {"page past the last", [&] { rasterise_page(small, 1, 10, 10, 1.0); }, "halaman 2 tidak ada; PDF berisi 1"},
      {"size of a missing page", [&] { small.page_size(3); }, "halaman 4 tidak ada"},
      {"zero scale", [&] { rasterise_page(small, 0, 10, 10, 0.0); }, "skala render tidak sah"},
      {"negative scale", [&] { rasterise_page(small, 0, 10, 10, -2.0); }, "skala render tidak sah"},
      {"NaN scale", [&] { rasterise_page(small, 0, 10, 10, nan); }, "skala render tidak sah"},
      {"scale beyond any image", [&] { rasterise_page(small, 0, 10, 10, 1e300); }, "skala render terlalu besar"},
      {"empty bitmap", [&] { rasterise_page(small, 0, 0, 10, 1.0); }, "tidak sah: 0 x 10"},
      {"bitmap too wide", [&] { rasterise_page(small, 0, kMaxRenderSide + 1, 10, 1.0); }, "tidak sah"},
      {"render side over the limit", [&] { rasterise_page(huge, 0, 1000, 1000, 240.0 / 72); }, "48000 x 48000"},
      {"render area over the limit", [&] { rasterise_page(huge, 0, 1000, 1000, 1.0); }, "terlalu besar"},
      {"render of no pixels", [&] { small.render_grey(0, QSize(0, 5)); }, "tidak dapat dirender"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  // The same huge page within the limits renders (at 20 dpi).
  EXPECT_EQ(rasterise_page(huge, 0, 1000, 1000, 20.0 / 72).size(), QSize(1000, 1000));
}

TEST_F(PageRasterTest, ConcurrentRasterisingGivesTheSameBytesAsSerial) {
  const std::string path = pdf("shared.pdf", {{595, 842, {{40, 40, 300, 200}, {100, 500, 50, 250}}},
                                              {300, 400, {{0, 390, 300, 10}}},
                                              {842, 595, {{10.5, 10.5, 400.25, 3.3}}}});
  // Two bitmap sizes per page: an exact render and a per-axis resample.
  auto rasterise_all = [&path] {
    std::vector<std::vector<uchar>> out;
    // Each call opens its own PdfDocument, so the threads share only the file on disk.
    const PdfDocument document(path);
    for (int page = 0; page < document.page_count(); ++page) {
      const PageSize size = document.page_size(page);
      const int gx = static_cast<int>(std::round(size.width * 240 / 72));
      // The scale gx / width makes the render exactly gx wide, while a height of twice the page's
      // points forces a resample down the page. The second bitmap at scale 1.0 mixes both
      // directions.
      out.push_back(bytes_of(rasterise_page(document, page, gx, static_cast<int>(size.height * 2), gx / size.width)));
      out.push_back(bytes_of(rasterise_page(document, page, gx / 2, gx / 2, 1.0)));
    }
    return out;
  };
  const auto serial = rasterise_all();
  std::vector<std::vector<std::vector<uchar>>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&result, &rasterise_all] {
      // Each round overwrites result, so only the last round is compared, but both rounds must run
      // without error.
      for (int round = 0; round < 2; ++round) result = rasterise_all();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_TRUE(result == serial);
}

TEST_F(PageRasterTest, OneDocumentSharedByThreads) {
  const PdfDocument document(pdf("one.pdf", {{200, 300, {{0, 0, 200, 120}}}, {300, 200, {{0, 0, 300, 50}}}}));
  const auto first = bytes_of(rasterise_page(document, 0, 150, 150, 1.0));
  const auto second = bytes_of(rasterise_page(document, 1, 150, 150, 1.0));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        // (t + round) % 2 alternates the pages, so different threads render different pages of the
        // same document at the same time.
        const int page = (t + round) % 2;
        // Each thread adds only to its own slot, so the counts need no lock.
        mismatches[t] += bytes_of(rasterise_page(document, page, 150, 150, 1.0)) != (page == 0 ? first : second);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(GreyOnWhite, CompositesEachPixelOverWhiteByItsAlpha) {
  struct Case {
    QRgb argb;
    int grey;
  };
  // Expected values: round(grey * a / 255 + 255 - a).
  const std::vector<Case> cases = {
      {qRgba(0, 0, 0, 0), 255},          {qRgba(0, 0, 0, 255), 0},      {qRgba(128, 128, 128, 255), 128},
      {qRgba(0, 0, 0, 128), 127},        {qRgba(128, 128, 128, 51), 230}, {qRgba(200, 200, 200, 200), 212},
      {qRgba(255, 255, 255, 7), 255},    {qRgba(17, 99, 3, 0), 255},
  };
  // One column per case and three identical rows, so every row is checked with the same expected
  // grey.
  QImage argb(static_cast<int>(cases.size()), 3, QImage::Format_ARGB32);
  for (int x = 0; x < argb.width(); ++x) {
    for (int y = 0; y < 3; ++y) argb.setPixel(x, y, cases[x].argb);
  }
  const QImage grey = grey_on_white(argb);
  ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
  ASSERT_EQ(grey.size(), argb.size());
  for (int x = 0; x < argb.width(); ++x) {
    for (int y = 0; y < 3; ++y) EXPECT_EQ(grey.constScanLine(y)[x], cases[x].grey) << "case " << x << " row " << y;
  }
}

TEST(ContentBottom, LastNonWhiteRowAndCrop) {
  struct Case {
    const char* what;
    QSize size;
    std::vector<QPoint> marks;  // pixels set to 254
    std::optional<int> bottom;
  };
  // Widths 5 and 1 leave padding at the end of each row, which is not content.
  const std::vector<Case> cases = {
      {"all white", {5, 9}, {}, std::nullopt},
      {"one pixel", {5, 9}, {{4, 6}}, 7},
      {"first pixel of a row", {5, 9}, {{0, 2}}, 3},
      {"last row", {5, 9}, {{2, 8}, {1, 1}}, 9},
      {"top row only", {5, 9}, {{3, 0}}, 1},
      {"one column", {1, 4}, {{0, 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image(c.size, QImage::Format_Grayscale8);
    // fill(0) makes the scanline padding dark, and only the visible width of each row is then set
    // to 255. A scan that read padding would find content in every row.
    image.fill(0);  // the padding bytes stay dark
    for (int y = 0; y < image.height(); ++y) std::fill_n(image.scanLine(y), image.width(), uchar{255});
    // 254 is one step below white, the faintest value that must still count as content.
    for (const QPoint& mark : c.marks) image.scanLine(mark.y())[mark.x()] = 254;
    EXPECT_EQ(content_bottom(image), c.bottom);
    if (c.bottom) {
      const QImage cropped = crop_to_content(image, *c.bottom);
      ASSERT_EQ(cropped.size(), QSize(c.size.width(), *c.bottom));
      for (int y = 0; y < *c.bottom; ++y) {
        // Only width bytes are compared, because the crop's padding bytes are not content.
        EXPECT_EQ(std::memcmp(cropped.constScanLine(y), image.constScanLine(y), c.size.width()), 0);
      }
    }
  }
  QImage image(4, 4, QImage::Format_Grayscale8);
  // A crop to 0 rows, or to 5 rows of a 4-row image, is refused. content_bottom accepts only
  // Grayscale8 images.
  EXPECT_THROW(crop_to_content(image, 0), std::invalid_argument);
  EXPECT_THROW(crop_to_content(image, 5), std::invalid_argument);
  EXPECT_THROW(content_bottom(QImage(4, 4, QImage::Format_RGB32)), std::invalid_argument);
}

}  // namespace
}  // namespace kirna::pdf
