// The logo on the receipt: real image files in a temporary application
// directory, the receipt bytes and the diagnostic line on standard output.
#include "render/logo.h"

#include <functional>
#include <limits>
#include <string>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/receipt.h"
#include "settings/config.h"

namespace kirna::render {
namespace {

using namespace std::string_literals;
using nlohmann::json;
using ::testing::StartsWith;

// Byte sequences the receipts are matched against literally; the tests also split receipts at the
// lengths of these constants, so changing one shifts every offset below.
const std::string INIT = "\x1b\x40"s;
const std::string CENTRE = "\x1b\x61\x01"s;
const std::string PULSE = "\x1b\x70\x00\x19\xfa"s;
const std::string SPACING_BAND = "\x1b\x33\x30"s;
const std::string SPACING_DEFAULT = "\x1b\x32"s;

// A black disc on white, filling the picture.
QImage disc(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  // The white fill comes before painting, so the antialiased edge blends towards white. The
  // ellipse touches all four sides and leaves the four corners white, which the size test checks.
  QImage image(width, height, format);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::black);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(0, 0, width, height);
  return image;
}

// The width and band count of the bit image that follows `from` in `bytes`,
// and where it ends; width -1 when there is none.
struct BitImage {
  // width stays -1 when no image is found or when the bands disagree. end is the offset just past
  // the closing spacing reset, so substr(end) is the receipt after the logo.
  int width = -1;
  int bands = 0;
  std::size_t end = 0;
};
// Expects the band spacing at `from`, then any number of bands, then the default spacing. Any
// other layout gives the empty BitImage.
BitImage find_bit_image(const std::string& bytes, std::size_t from) {
  BitImage found;
  if (bytes.compare(from, SPACING_BAND.size(), SPACING_BAND) != 0) return found;
  std::size_t pos = from + SPACING_BAND.size();
  // Each band has a five-byte header whose last two bytes give its width, low byte first.
  while (bytes.compare(pos, 3, "\x1b\x2a\x21") == 0) {
    const int width = static_cast<unsigned char>(bytes[pos + 3]) | static_cast<unsigned char>(bytes[pos + 4]) << 8;
    // Bands of differing widths are not one image, so they are rejected rather than reporting the
    // last width.
    if (found.width >= 0 && width != found.width) return BitImage{};
    found.width = width;
    ++found.bands;
    // Skips the header, 3 bytes of dots per column (24 rows per band) and one trailing byte: a
    // 250-dot band spans 5 + 750 + 1 = 756 bytes.
    pos += 5 + 3 * static_cast<std::size_t>(width) + 1;
  }
  // An image not closed by the default spacing fails the whole match.
  if (bytes.compare(pos, SPACING_DEFAULT.size(), SPACING_DEFAULT) != 0) return BitImage{};
  found.end = pos + SPACING_DEFAULT.size();
  return found;
}

// Each test starts from default settings and a fresh temporary directory set as the application
// directory, so logo names resolve inside it.
class LogoTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    settings::set_app_dir(dir_.path().toStdString());
    settings::CFG.replace(settings::Settings{});  // logo on, "logo.jpg", 250 dots
  }
  std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // Writes the picture and points the logo setting at it, so the next render picks it up. A failed
  // write returns only from this helper, and the test carries on.
  void save(const QImage& image, const char* name = "logo.png", const char* format = "PNG") {
    ASSERT_TRUE(image.save(dir_.filePath(name), format)) << name;
    settings::CFG.set(&settings::Settings::LOGO_FILENAME, std::string(name));
  }
  // The receipt and what went to standard output while it was made.
  std::pair<std::string, std::string> render(const json& sale = json::object()) {
    ::testing::internal::CaptureStdout();
    std::string bytes;
    // The capture must be ended on every path: if generation throws, it is released before
    // rethrowing so later captures work.
    try {
      bytes = generate_receipt_bytes(sale);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return {bytes, ::testing::internal::GetCapturedStdout()};
  }
  // The receipt with logo printing off: everything after the logo step.
  std::string without_logo(const json& sale = json::object()) {
    // Switches logo printing off for this one call and back on, so it assumes the test had it on.
    settings::CFG.set(&settings::Settings::CETAK_LOGO, false);
    std::string bytes = generate_receipt_bytes(sale);
    settings::CFG.set(&settings::Settings::CETAK_LOGO, true);
    return bytes;
  }

  // Removed together with its files when the fixture is destroyed.
  QTemporaryDir dir_;
};

// Source picture size, the configured logo width, and the dot size expected after scaling.
struct SizeCase {
  int width, height;
  std::int64_t logo_width;
  int dots_wide, dots_high;
};

TEST_F(LogoTest, WideLogosShrinkToLogoWidthNarrowOnesKeepTheirSize) {
  // In the last case 128 / 512 = 0.25, so 300 rows become 75.
  const std::vector<SizeCase> cases = {
      {277, 277, 250, 250, 249},  // 277 * (250 / 277) is just below 250
      {200, 60, 250, 200, 60},    // never enlarged
      {250, 100, 250, 250, 100},  // exactly as wide: unchanged
      {512, 300, 128, 128, 75},
  };
  for (const SizeCase& c : cases) {
    save(disc(c.width, c.height));
    // The setting and the direct call get the same width, so load_logo_dots and the receipt path
    // see one value.
    settings::CFG.set(&settings::Settings::LOGO_WIDTH, c.logo_width);
    const MonoImage dots = load_logo_dots(path("logo.png"), c.logo_width);
    EXPECT_EQ(dots.width, c.dots_wide) << c.width << "x" << c.height;
    EXPECT_EQ(dots.height, c.dots_high) << c.width << "x" << c.height;
    // The disc survives shrinking and dithering: dark centre, white corners.
    EXPECT_TRUE(dots.dot(dots.width / 2, dots.height / 2));
    EXPECT_FALSE(dots.dot(0, 0));
    EXPECT_FALSE(dots.dot(dots.width - 1, dots.height - 1));

    const auto [bytes, out] = render();
    // A logo that prints writes nothing to standard output.
    EXPECT_EQ(out, "");
    ASSERT_THAT(bytes, StartsWith(INIT + CENTRE));
    const BitImage image = find_bit_image(bytes, INIT.size() + CENTRE.size());
    EXPECT_EQ(image.width, c.dots_wide);
    // Bands are 24 dots high, rounded up: 249 rows need (249 + 23) / 24 = 11 bands, and 75 rows
    // need 4.
    EXPECT_EQ(image.bands, (c.dots_high + 23) / 24);
    // Still centred: the rest of the receipt follows the image unchanged.
    EXPECT_EQ(bytes.substr(image.end), without_logo().substr(INIT.size()));
  }
}

// With open_drawer set, the pulse sits between INIT and the logo's centring. The band spacing
// right after CENTRE shows the image follows it.
TEST_F(LogoTest, DrawerPulseComesBeforeTheLogo) {
  save(disc(40, 40));
  const auto [bytes, out] = render({{"open_drawer", 1}});
  ASSERT_THAT(bytes, StartsWith(INIT + PULSE + CENTRE + SPACING_BAND));
}

TEST_F(LogoTest, ReadsEveryCommonFormat) {
  // Qt writes no GIF; that one is a stored file.
  ASSERT_TRUE(QFile::copy(QString(KIRNA_TEST_DATA) + "/render/logo_black_square.gif", dir_.filePath("logo.gif")));
  // A null format marks the stored GIF. The other files are written by Qt in the named format.
  const std::vector<std::pair<const char*, const char*>> files = {
      {"logo.jpg", "JPG"}, {"logo.png", "PNG"}, {"logo.bmp", "BMP"}, {"logo.gif", nullptr}};
  for (const auto& [name, format] : files) {
    if (format) save(disc(64, 48), name, format);
    settings::CFG.set(&settings::Settings::LOGO_FILENAME, std::string(name));
    const auto [bytes, out] = render();
    EXPECT_EQ(out, "") << name;
    // Only a positive width is checked, since lossy JPEG and the stored GIF need not give the
    // disc's exact dots.
    EXPECT_GT(find_bit_image(bytes, INIT.size() + CENTRE.size()).width, 0) << name;
  }
}

TEST_F(LogoTest, AlphaIsDroppedNotComposited) {
  // Fully transparent black: on white it would vanish, without alpha it is black.
  QImage clear(30, 30, QImage::Format_ARGB32);
  clear.fill(qRgba(0, 0, 0, 0));
  save(clear);
  const MonoImage dots = load_logo_dots(path("logo.png"), 250);
  // All 30 * 30 = 900 dots are set: alpha is discarded, leaving black, and a width of 30 is under
  // the 250 limit, so nothing is shrunk.
  EXPECT_EQ(std::count(dots.dots.begin(), dots.dots.end(), 1), 30 * 30);
}

// name becomes the instance name. arrange runs on the fixture after SetUp and puts one bad file or
// setting in place.
struct FailureCase {
  const char* name;
  std::function<void(LogoTest&)> arrange;
};

class LogoFailureTest : public LogoTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure must give exactly one diagnostic line carrying a reason. The receipt must equal the
// logo-less one except for the centring left after INIT.
TEST_P(LogoFailureTest, ReportsOnStandardOutputAndTheReceiptGoesOnCentred) {
  GetParam().arrange(*this);
  const json sale = {{"toko", "Warung"}, {"total", 1000}};
  // plain is made before render with the logo off, so it holds no logo bytes.
  const std::string plain = without_logo(sale);
  const auto [bytes, out] = render(sale);
  EXPECT_THAT(out, StartsWith("Gagal cetak logo: "));
  // One newline in the whole capture: a single diagnostic line and nothing else.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.back(), '\n');
  // Longer than the bare prefix plus newline means some reason follows the colon.
  EXPECT_GT(out.size(), std::string("Gagal cetak logo: \n").size()) << "no reason given";
  // Only the centring of the logo step is left.
  EXPECT_EQ(bytes, INIT + CENTRE + plain.substr(INIT.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogoFailureTest,
    ::testing::Values(
        FailureCase{"NotAnImage",
                    [](LogoTest& t) {
                      // Plain text under the default name logo.jpg: the file exists but does not
                      // decode.
                      QFile file(QString::fromStdString(t.path("logo.jpg")));
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      file.write("bukan gambar");
                    }},
        FailureCase{"EmptyFileNameNamesTheDirectory",
                    [](LogoTest&) { settings::CFG.set(&settings::Settings::LOGO_FILENAME, std::string()); }},
        FailureCase{"WiderThanThePaper",
                    [](LogoTest& t) {
                      // A LogoWidth equal to the picture width leaves it unshrunk at 600 dots, yet
                      // the receipt must still fail.
                      t.save(disc(600, 30));
                      settings::CFG.set(&settings::Settings::LOGO_WIDTH, std::int64_t{600});
                    }},
        FailureCase{"ShrinksToNothing", [](LogoTest& t) { t.save(disc(1000, 2)); }},
        // LogoWidth is any 64-bit number in config.ini.
        FailureCase{"LogoWidthZero",
                    [](LogoTest& t) {
                      // The same 40x40 disc prints in DrawerPulseComesBeforeTheLogo; here only the
                      // zero width makes it fail.
                      t.save(disc(40, 40));
                      settings::CFG.set(&settings::Settings::LOGO_WIDTH, std::int64_t{0});
                    }},
        FailureCase{"LogoWidthMostNegative",
                    [](LogoTest& t) {
                      // The lowest end of that range; like zero, it must end in a diagnostic and
                      // no image.
                      t.save(disc(40, 40));
                      settings::CFG.set(&settings::Settings::LOGO_WIDTH, std::numeric_limits<std::int64_t>::min());
                    }},
        FailureCase{"LogoWidthLargestLeavesAWideLogoTooWide",
                    [](LogoTest& t) {
                      // The largest limit shrinks nothing, so the 600-dot picture stays too wide
                      // and must still be rejected.
                      t.save(disc(600, 30));
                      settings::CFG.set(&settings::Settings::LOGO_WIDTH, std::numeric_limits<std::int64_t>::max());
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both cases must give exactly the without_logo bytes: no centring, no image.
TEST_F(LogoTest, NoLogoStepWhenOffOrAbsent) {
  const std::string plain = without_logo();
  // Nothing at the path.
  auto [bytes, out] = render();
  // logo.jpg is absent from the fresh directory. A missing file is silent, unlike the unreadable
  // files in LogoFailureTest.
  EXPECT_EQ(bytes, plain);
  EXPECT_EQ(out, "");
  // A readable logo with printing off.
  save(disc(40, 40));
  settings::CFG.set(&settings::Settings::CETAK_LOGO, false);
  // std::tie reassigns the two names bound by the first render.
  std::tie(bytes, out) = render();
  EXPECT_EQ(bytes, plain);
}

// An unreadable logo together with a sale that fails: the std::runtime_error propagates and
// standard output stays empty.
TEST_F(LogoTest, AFailingReceiptLeavesNoDiagnostic) {
  QFile file(QString::fromStdString(path("logo.jpg")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(generate_receipt_bytes({{"total", nullptr}}), std::runtime_error);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Relative names are joined to the directory with a slash and absolute ones replace it. An empty
// name leaves a trailing slash, naming the directory itself.
TEST(LogoPath, JoinsTheApplicationDirectoryUnlessAbsolute) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/opt/kirna", "logo.jpg", "/opt/kirna/logo.jpg"},
      {"/opt/kirna", "gambar/toko.png", "/opt/kirna/gambar/toko.png"},
      {"/opt/kirna", "/srv/logo.bmp", "/srv/logo.bmp"},
      {"/opt/kirna", "", "/opt/kirna/"},
      {"/opt/kirna", "lógo.png", "/opt/kirna/lógo.png"},
  };
  for (const auto& [dir, name, expected] : cases) {
    // Compared as UTF-8 bytes, so the non-ASCII name is checked the same way whatever the narrow
    // encoding is.
    const std::u8string got = logo_path(dir, name).u8string();
    EXPECT_EQ(std::string(got.begin(), got.end()), expected) << name;
  }
}

struct GreyCase {
  int level;
  double dot_share;  // of the area
};

// A flat grey of level L should dot about (255 − L) / 255 of the area: 64 gives 191/255 ≈ 0.749,
// 128 gives 127/255 ≈ 0.498, and 191 gives 64/255 ≈ 0.251.
TEST(FloydSteinberg, DotShareFollowsTheGreyLevel) {
  const std::vector<GreyCase> cases = {{0, 1.0}, {255, 0.0}, {64, 0.749}, {128, 0.498}, {191, 0.251}};
  for (const GreyCase& c : cases) {
    QImage flat(64, 64, QImage::Format_Grayscale8);
    flat.fill(QColor(c.level, c.level, c.level));
    const MonoImage dots = dither_floyd_steinberg(flat);
    const double share = static_cast<double>(std::count(dots.dots.begin(), dots.dots.end(), 1)) / (64 * 64);
    // A tolerance of 0.02 on 4096 dots allows about 82 dots of difference.
    EXPECT_NEAR(share, c.dot_share, 0.02) << "level " << c.level;
    // The same grey as RGB gives the same dots (luma of a grey is the grey).
    EXPECT_EQ(dither_floyd_steinberg(flat.convertToFormat(QImage::Format_RGB888)).dots, dots.dots);
  }
}

}  // namespace
}  // namespace kirna::render
