/*
 * Turns the configured logo file into printer dots. open_logo reads the picture through Qt and
 * flattens any alpha, fit_logo_width shrinks it to the printer width with Lanczos-3, and
 * load_logo_dots chains the two and then dithers the result. Each failure surfaces as RenderError
 * with a reason naming the path or the sizes.
 */
#include "render/logo.h"

#include <cmath>
#include <system_error>

#include <QImageReader>
#include <QString>

#include "render/lanczos.h"
#include "render/render_error.h"
#include "settings/config.h"

namespace kirna::render {

namespace {

// Passes the path on as UTF-8, so non-ASCII file names reach QImageReader intact.
QString to_qstring(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

std::string to_utf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Keeps each pixel's stored colour and makes it opaque.
QImage drop_alpha(const QImage& image) {
  // Converting to ARGB32 first makes every pixel one QRgb word, so setting its top byte marks it
  // opaque without touching the colour bytes.
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) row[x] |= 0xff000000u;
  }
  return argb.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

std::filesystem::path logo_path(const std::filesystem::path& app_dir, const std::string& file_name) {
  // Building the name as a u8string makes its bytes read as UTF-8 whatever the platform's narrow
  // encoding is.
  const std::u8string name(file_name.begin(), file_name.end());
  return app_dir / std::filesystem::path(name);
}

std::filesystem::path get_logo_path() {
  return logo_path(settings::app_dir(), settings::CFG.get(&settings::Settings::LOGO_FILENAME));
}

QImage open_logo(const std::filesystem::path& path) {
  std::error_code ec;
  // When the check itself fails, is_directory returns false through ec, and the reader below then
  // reports the error.
  if (std::filesystem::is_directory(path, ec)) {
    throw RenderError("'" + to_utf8(path) + "' adalah folder, bukan berkas gambar");
  }
  QImageReader reader(to_qstring(path));
  QImage image = reader.read();
  if (image.isNull()) {
    throw RenderError("gambar '" + to_utf8(path) + "' tidak dapat dibaca (" +
                      reader.errorString().toStdString() + ")");
  }
  return image.hasAlphaChannel() ? drop_alpha(image) : image;
}

QImage fit_logo_width(const QImage& image, std::int64_t max_width) {
  if (image.width() <= max_width) return image;
  // Example: 800x200 with a max of 384 gives ratio 0.48 and height 96, while 1000x1 gives
  // floor(0.384) = 0 and is refused below.
  const double ratio = static_cast<double>(max_width) / image.width();
  const double new_height = std::floor(image.height() * ratio);
  if (max_width <= 0 || new_height < 1.0) {
    throw RenderError("logo " + std::to_string(image.width()) + "x" + std::to_string(image.height()) +
                      " tidak dapat diperkecil ke lebar " + std::to_string(max_width));
  }
  return lanczos3_resize(image, static_cast<int>(max_width), static_cast<int>(new_height));
}

MonoImage load_logo_dots(const std::filesystem::path& path, std::int64_t max_width) {
  return dither_floyd_steinberg(fit_logo_width(open_logo(path), max_width));
}

}  // namespace kirna::render
