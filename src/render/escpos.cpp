/*
 * Appends ESC/POS commands for a receipt printer to an output buffer: reset, text in Windows-1252,
 * column images in 24-dot bands, a drawer pulse and a cut. Besides the buffer, the only state is
 * whether the Windows-1252 table has been selected, which initialise clears.
 */
#include "render/escpos.h"

#include "render/cp1252.h"
#include "render/render_error.h"

namespace kirna::render {

namespace {

constexpr int kBandDots = 24;

void put(std::string& out, unsigned char byte) { out.push_back(static_cast<char>(byte)); }

}  // namespace

void EscPos::initialise() {
  raw("\x1b\x40");
  cp1252_selected_ = false;
}

void EscPos::drawer_pulse_pin2() { raw(std::string_view("\x1b\x70\x00\x19\xfa", 5)); }

void EscPos::text(std::string_view utf8) {
  if (!has_non_ascii(utf8)) {
    out_.append(utf8);
    return;
  }
  const std::string encoded = to_cp1252(utf8);
  // Text whose every non-ASCII character became "?" needs no table.
  if (!cp1252_selected_ && has_non_ascii(encoded)) {
    raw("\x1b\x74\x10");
    cp1252_selected_ = true;
  }
  out_.append(encoded);
}

void EscPos::bit_image_column(const MonoImage& image) {
  // Checked before the empty case, so an over-wide image throws even with zero height.
  if (image.width > profile_.dots_per_line) {
    throw RenderError("lebar gambar " + std::to_string(image.width) + " dot melebihi lebar kertas " +
                      std::to_string(profile_.dots_per_line) + " dot");
  }
  if (image.width <= 0 || image.height <= 0) return;

  // One 24-dot band in vertical motion units: 24/180 inch = 48/360 inch.
  const int band_units = kBandDots * profile_.vertical_motion_units / profile_.image_dpi_vertical;
  // Rounds up: height 50 gives 3 bands, the last covering rows 48..71 with only rows 48 and 49
  // drawn.
  const int bands = (image.height + kBandDots - 1) / kBandDots;
  out_.reserve(out_.size() + 6 + static_cast<std::size_t>(bands) * (6 + 3 * image.width));

  // Line spacing becomes one band, e.g. 24 * 360 / 180 = 48 units, so consecutive bands touch; the
  // command after the loop restores the default spacing.
  raw("\x1b\x33");
  put(out_, static_cast<unsigned char>(band_units));
  for (int band = 0; band < bands; ++band) {
    raw("\x1b\x2a\x21");
    // The width goes low byte first: 300 dots gives 44, then 1.
    put(out_, static_cast<unsigned char>(image.width & 0xff));
    put(out_, static_cast<unsigned char>(image.width >> 8));
    const int top = band * kBandDots;
    for (int x = 0; x < image.width; ++x) {
      // Three bytes per column, most significant bit at the top; rows below
      // the picture are blank.
      for (int byte = 0; byte < 3; ++byte) {
        unsigned char bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int y = top + byte * 8 + bit;
          if (y < image.height && image.dot(x, y)) bits |= static_cast<unsigned char>(0x80 >> bit);
        }
        put(out_, bits);
      }
    }
    put(out_, '\n');
  }
  raw("\x1b\x32");
}

void EscPos::cut() { raw(std::string_view("\x1b\x64\x03\x1d\x56\x00", 6)); }

}  // namespace kirna::render
