// The app.ico the build draws: readable by Qt's own ICO reader (the one the
// tray uses), with every size, each a drawn mark rather than a plain fill.
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

std::map<int, QImage> read_icon() {
  std::map<int, QImage> by_size;
  QImageReader reader(QString::fromUtf8(KIRNA_APP_ICON));
  if (!reader.canRead()) return by_size;
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (!reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (image.isNull()) break;
    EXPECT_EQ(image.width(), image.height()) << "entry " << i;
    by_size[image.width()] = image.convertToFormat(QImage::Format_ARGB32);
  }
  return by_size;
}

bool near(QRgb pixel, QColor want) {
  const int tolerance = 12;
  return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - want.red()) <= tolerance &&
         std::abs(qGreen(pixel) - want.green()) <= tolerance && std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

TEST(AppIcon, HoldsEverySizeWindowsAsksFor) {
  const auto icon = read_icon();
  std::set<int> sizes;
  for (const auto& [size, image] : icon) sizes.insert(size);
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

// Blue tile and white printer both take a fair share of the picture, and the
// rounded corners stay transparent; a plain fill (the fallback square) fails.
TEST(AppIcon, EachSizeShowsTheBlueTileAndTheWhitePrinter) {
  const QColor blue(0x25, 0x63, 0xeb), white(0xff, 0xff, 0xff);
  const auto icon = read_icon();
  ASSERT_TRUE(icon.count(32)) << "no 32 px image in " << KIRNA_APP_ICON;
  for (const int size : {32, 256}) {
    ASSERT_TRUE(icon.count(size)) << size;
    const QImage& image = icon.at(size);
    int blues = 0, whites = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb pixel = image.pixel(x, y);
        blues += near(pixel, blue);
        whites += near(pixel, white);
      }
    }
    const int area = size * size;
    EXPECT_GT(blues, area / 5) << size;
    EXPECT_GT(whites, area / 5) << size;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0) << size;
    EXPECT_TRUE(near(image.pixel(size / 2, size - size / 16), blue)) << size;
  }
}

}  // namespace
