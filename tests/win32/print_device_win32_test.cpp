// The GDI print device under Wine. Wine draws printer device contexts with
// its PostScript driver, which takes resolution and paper from the queue's
// PPD (tests/win32/host/kirna-gdi.ppd, set up by scripts/wine-test); the
// queue hands that PostScript unchanged to the capture backend.
#include "platform/print_device.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A title no other job of this run carries, so each test finds its own job.
std::string unique_title(const std::string& base) {
  static std::atomic<int> counter{0};
  return base + " " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// A grey image whose every pixel tells its row and column, with rows
// `stride` bytes apart; the padding is 0x5A so that a copy which took it for
// pixels would show.
struct TestImage {
  std::vector<std::uint8_t> bytes;
  GreyImage image;
  std::vector<std::uint8_t> rows() const {  // the pixels alone, top row first
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height; ++y) {
      const auto* row = bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
      out.insert(out.end(), row, row + image.width);
    }
    return out;
  }
};

TestImage test_image(int width, int height, int stride) {
  TestImage t;
  t.bytes.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0x5A);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) t.bytes[static_cast<size_t>(y * stride + x)] = static_cast<std::uint8_t>(y * 40 + x * 3);
  }
  t.image = GreyImage{t.bytes.data(), width, height, stride};
  return t;
}

// Wine's PostScript driver writes each bitmap as an indexed image, ASCII85
// over RunLength encoded, in the DIB's own row order, and turns it upright
// through the image matrix: [w 0 0 h 0 0] when the data's first row is the
// top one on its y-down page, [w 0 0 -h 0 h] when it is the bottom one.
std::vector<std::uint8_t> ascii85(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::uint32_t group = 0;
  int digits = 0;
  for (char c : text) {
    if (c == 'z' && digits == 0) {
      out.insert(out.end(), 4, 0);
    } else if (c >= '!' && c <= 'u') {
      group = group * 85 + static_cast<std::uint32_t>(c - '!');
      if (++digits == 5) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(group >> shift));
        group = 0;
        digits = 0;
      }
    }
  }
  if (digits > 1) {  // a final partial group, padded with 'u'
    const int bytes = digits - 1;
    for (; digits < 5; ++digits) group = group * 85 + 84;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(group >> (24 - 8 * i)));
  }
  return out;
}

std::vector<std::uint8_t> run_length(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out;
  for (size_t i = 0; i < in.size();) {
    const int n = in[i++];
    if (n == 128) break;
    if (n < 128) {
      const size_t end = std::min(in.size(), i + static_cast<size_t>(n) + 1);
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    } else if (i < in.size()) {
      out.insert(out.end(), static_cast<size_t>(257 - n), in[i++]);
    }
  }
  return out;
}

struct PrintedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> top_down;  // the pixels as they appear on paper, top row first
};

int number_after(const std::string& text, const std::string& key, size_t from) {
  const size_t at = text.find(key, from);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size());
}

// Every bitmap of the job, in order.
std::vector<PrintedImage> images_in(const std::string& job) {
  const std::string header = "/ImageType 1";
  const std::string data = "/RunLengthDecode filter\n>>\nimage\n";
  std::vector<PrintedImage> images;
  for (size_t at = job.find(header); at != std::string::npos; at = job.find(header, at)) {
    PrintedImage image;
    image.width = number_after(job, "/Width ", at);
    image.height = number_after(job, "/Height ", at);
    const size_t matrix = job.find("/ImageMatrix [", at);
    const std::string flipped = "[" + std::to_string(image.width) + " 0 0 -" + std::to_string(image.height) + " 0 " +
                                std::to_string(image.height) + "]";
    const bool bottom_up = matrix != std::string::npos && job.compare(matrix + 13, flipped.size(), flipped) == 0;
    const size_t begin = job.find(data, at);
    const size_t end = begin == std::string::npos ? begin : job.find("~>", begin);
    if (end == std::string::npos) break;
    std::vector<std::uint8_t> pixels = run_length(ascii85(job.substr(begin + data.size(), end - begin - data.size())));
    if (bottom_up && image.width > 0 && pixels.size() == static_cast<size_t>(image.width) * image.height) {
      for (int y = image.height - 1; y >= 0; --y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        image.top_down.insert(image.top_down.end(), row, row + image.width);
      }
    } else {
      image.top_down = std::move(pixels);
    }
    images.push_back(std::move(image));
    at = end;
  }
  return images;
}

class GdiDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = env("KIRNA_WINE_GDI_QUEUE");
    const std::string capture = env("KIRNA_WINE_CAPTURE_DIR");
    ASSERT_TRUE(!queue_.empty() && !capture.empty())
        << "KIRNA_WINE_GDI_QUEUE and KIRNA_WINE_CAPTURE_DIR are unset: run scripts/wine-test";
    // Wine shows the Unix root as drive Z:.
    capture_ = fs::path("Z:" + capture).make_preferred();
    ASSERT_TRUE(fs::is_directory(capture_)) << capture_.string();
  }

  // The bytes of the job titled `title` once its backend has stored them.
  std::optional<std::string> wait_for_job(const std::string& title, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(capture_)) {
        if (entry.path().extension() != ".title" || read_file(entry.path()) != title) continue;
        const fs::path bytes = fs::path(entry.path()).replace_extension(".prn");
        if (fs::exists(bytes)) return read_file(bytes);
      }
      Sleep(50);
    }
    return std::nullopt;
  }

  size_t jobs_titled(const std::string& title) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(capture_)) {
      if (entry.path().extension() == ".title" && read_file(entry.path()) == title) ++n;
    }
    return n;
  }

  std::string queue_;
  fs::path capture_;
};

// The PPD gives A4 (595 x 842 pt) and Letter (612 x 792 pt), each with
// margins of 7.2 pt left and 9 pt top, and *DefaultResolution 240x144dpi.
// Wine's driver reads only the first number of that resolution and uses it
// on both axes, so it reports 240 x 240 dpi (a PPD saying 144x240dpi gives
// 144 x 144). The areas are the PPD's imageable areas at 240 dpi, cut to
// whole dots (A4's 824 pt are 2746.7), turned by a quarter for landscape.
struct MeasurementCase {
  const char* name;
  PrintJobOptions options;
  PrintMeasurements expected;
};

TEST_F(GdiDevice, MeasurementsFollowTheQueuesPaperAndOrientation) {
  const MeasurementCase cases[] = {
      {"defaults (A4 portrait)", {}, {240, 240, 1920, 2746, 24, 30}},
      {"portrait asked for", {1, std::nullopt}, {240, 240, 1920, 2746, 24, 30}},
      {"A4 landscape", {2, std::nullopt}, {240, 240, 2746, 1920, 30, 24}},
      {"Letter", {std::nullopt, 1}, {240, 240, 1992, 2580, 24, 30}},
      {"Letter landscape", {2, 1}, {240, 240, 2580, 1992, 30, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PrintDocument> doc;
    ASSERT_NO_THROW(doc = open_print_document(queue_, c.options));
    const PrintMeasurements m = doc->measurements();
    EXPECT_EQ(m.dpi_x, c.expected.dpi_x);
    EXPECT_EQ(m.dpi_y, c.expected.dpi_y);
    EXPECT_EQ(m.printable_width, c.expected.printable_width);
    EXPECT_EQ(m.printable_height, c.expected.printable_height);
    EXPECT_EQ(m.offset_x, c.expected.offset_x);
    EXPECT_EQ(m.offset_y, c.expected.offset_y);
  }
}

TEST_F(GdiDevice, AnUnknownPrinterFailsBeforeAnyJob) {
  const char* names[] = {"kirna_no_such_queue", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    try {
      open_print_document(name, {});
      ADD_FAILURE() << "opened a printer that does not exist";
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.code(), 1801);
      EXPECT_EQ(e.function(), "OpenPrinter");
      EXPECT_FALSE(e.message().empty());
      EXPECT_EQ(std::string(e.what()), "(1801, 'OpenPrinter', '" + e.message() + "')");
    }
  }
}

TEST_F(GdiDevice, ThreePagesArriveAsOneJob) {
  const std::string title = unique_title("Kirna GDI three pages");
  TestImage aligned;
  TestImage odd;
  {
    auto doc = open_print_document(queue_, {});
    doc->start_doc(title);
    // Rows padded to four bytes, rows of another stride (copied), and a page
    // with nothing drawn that still counts.
    aligned = test_image(8, 6, 8);
    odd = test_image(5, 3, 7);
    doc->start_page();
    doc->draw_grey(aligned.image, 0, 0, 240, 180);
    doc->end_page();
    doc->start_page();
    doc->draw_grey(odd.image, -24, -30, 500, 300);
    doc->end_page();
    doc->start_page();
    doc->end_page();
    doc->end_doc();
  }
  const auto job = wait_for_job(title, std::chrono::seconds(30));
  ASSERT_TRUE(job.has_value()) << "no job titled " << title;
  EXPECT_EQ(job->rfind("%!PS", 0), 0u) << job->substr(0, 40);
  EXPECT_EQ(count(*job, "%%Page:"), 3u);
  EXPECT_EQ(jobs_titled(title), 1u);
  // Upright and without the padding: on paper, the pixels as given.
  const auto images = images_in(*job);
  ASSERT_EQ(images.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const TestImage& sent = i == 0 ? aligned : odd;
    SCOPED_TRACE(i);
    EXPECT_EQ(images[i].width, sent.image.width);
    EXPECT_EQ(images[i].height, sent.image.height);
    EXPECT_EQ(images[i].top_down, sent.rows());
  }
}

TEST_F(GdiDevice, BadImagesAndNamesAreRefused) {
  auto doc = open_print_document(queue_, {});
  // Not UTF-8: refused before the spooler sees it.
  try {
    doc->start_doc("Nota \xff");
    ADD_FAILURE() << "StartDoc took a name that is not UTF-8";
  } catch (const PrintDeviceError& e) {
    EXPECT_EQ(e.code(), 1113);
    EXPECT_EQ(e.function(), "StartDoc");
  }

  doc->start_doc(unique_title("Kirna GDI refused images"));
  doc->start_page();
  std::uint8_t pixel = 0;
  const GreyImage bad[] = {
      {nullptr, 1, 1, 4},  // no pixels
      {&pixel, 0, 1, 4},   // no width
      {&pixel, 1, 0, 4},   // no height
      {&pixel, 4, 1, 3},   // rows shorter than the width
  };
  for (const auto& image : bad) {
    try {
      doc->draw_grey(image, 0, 0, 10, 10);
      ADD_FAILURE() << "drew an image of width " << image.width << " height " << image.height;
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.code(), ERROR_INVALID_PARAMETER);
      EXPECT_EQ(e.function(), "StretchDIBits");
    }
  }
  doc->end_page();
  // Left unended: the destructor aborts it.
}

// Wine's AbortDoc does not discard the job: its PostScript driver answers
// it with a failure and no error code, and the job still prints. What
// matters here is that aborting, explicitly or by dropping a started
// document, ends that document, reports as a device failure at worst and
// leaves the printer usable.
TEST_F(GdiDevice, AbortedDocumentsLeaveThePrinterUsable) {
  const TestImage image = test_image(4, 4, 4);
  {
    auto doc = open_print_document(queue_, {});
    doc->start_doc(unique_title("Kirna GDI aborted"));
    doc->start_page();
    doc->draw_grey(image.image, 0, 0, 40, 40);
    try {
      doc->abort_doc();
    } catch (const PrintDeviceError& e) {
      EXPECT_EQ(e.function(), "AbortDoc");
    }
  }
  {
    auto doc = open_print_document(queue_, {});
    doc->start_doc(unique_title("Kirna GDI dropped"));
    doc->start_page();
  }
  const std::string title = unique_title("Kirna GDI after abort");
  {
    auto doc = open_print_document(queue_, {});
    doc->start_doc(title);
    doc->start_page();
    doc->draw_grey(image.image, 0, 0, 40, 40);
    doc->end_page();
    doc->end_doc();
  }
  const auto job = wait_for_job(title, std::chrono::seconds(30));
  ASSERT_TRUE(job.has_value()) << "no job titled " << title;
  EXPECT_EQ(count(*job, "%%Page:"), 1u);
}

}  // namespace
}  // namespace kirna::platform
