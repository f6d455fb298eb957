// Draws the agent's tray and window icon, a white printer with a receipt
// coming out of it on a rounded blue tile, at every size Windows asks for,
// and writes them as one .ico file. Run by the build: make_app_icon <out.ico>
//
// Each entry is stored PNG-compressed, which every ICO reader since Windows
// Vista (and Qt's) accepts at any size.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPen>
#include <QPointF>
#include <QSaveFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const QColor kBlue(0x25, 0x63, 0xeb);
const QColor kWhite(0xff, 0xff, 0xff);
const int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The mark in a 256-unit square; `size` only decides how much detail fits.
// Edges lie on a 16-unit grid, so they fall on whole pixels at 16, 32, 48,
// 64 and 128 px and stay sharp where the icon is small.
void draw_mark(QPainter& p, int size) {
  const bool detailed = size >= 32;
  p.setPen(Qt::NoPen);

  // Tile. Small sizes use the whole square so the mark stays legible.
  const qreal inset = detailed ? 8 : 0;
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(inset, inset, 256 - 2 * inset, 256 - 2 * inset), 52, 52);

  if (!detailed) {
    // Too few pixels for an outline: receipt and body sit one pixel apart,
    // and the slot is a single line across the body.
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(80, 32, 96, 80), 8, 8);
    p.drawRoundedRect(QRectF(32, 128, 192, 80), 24, 24);
    p.setBrush(kBlue);
    p.drawRect(QRectF(48, 160, 160, 16));
    return;
  }

  // Receipt, partly inside the printer, with two printed lines.
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(80, 32, 96, 96), 8, 8);
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(96, 48, 64, 16), 4, 4);
  p.drawRoundedRect(QRectF(96, 80, 48, 16), 4, 4);

  // Body; its blue outline keeps it apart from the receipt where they meet.
  p.setPen(QPen(kBlue, 16));
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(32, 112, 192, 96), 24, 24);
  p.setPen(Qt::NoPen);

  // Paper slot and output tray across the body, and the power light.
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(64, 128, 128, 16), 4, 4);
  p.drawRoundedRect(QRectF(80, 176, 96, 16), 4, 4);
  p.drawEllipse(QPointF(200, 160), 8, 8);
}

QImage render(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 256.0, size / 256.0);
  draw_mark(p, size);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray png_of(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xff));
  out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// ICONDIR, one ICONDIRENTRY per image, then the images themselves.
QByteArray ico_file(const std::vector<std::pair<int, QByteArray>>& images) {
  QByteArray out;
  put16(out, 0);  // reserved
  put16(out, 1);  // type: icon
  put16(out, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [size, data] : images) {
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(0));  // no palette
    out.append(static_cast<char>(0));  // reserved
    put16(out, 1);                      // colour planes
    put16(out, 32);                     // bits per pixel
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& entry : images) out.append(entry.second);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.ico>\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<int, QByteArray>> images;
  for (const int size : kSizes) images.emplace_back(size, png_of(render(size)));
  QSaveFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ico_file(images)) < 0 || !file.commit()) {
    std::fprintf(stderr, "make_app_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
