#include "render/fixed_sequences.h"

#include <cstdint>

#include "render/render_error.h"
#include "settings/config.h"

namespace kirna::render {

namespace {

constexpr std::string_view kInit = "\x1B\x40";
constexpr std::string_view kCentre = "\x1B\x61\x01";
constexpr std::string_view kAlignLeft{"\x1B\x61\x00", 3};
constexpr std::string_view kBoldOn = "\x1B\x45\x01";
constexpr std::string_view kBoldOff{"\x1B\x45\x00", 3};
constexpr std::string_view kFullCut{"\x1D\x56\x00", 3};

std::int64_t test_receipt_width(const text::Json& cpl) {
  if (text::is_empty(cpl)) return kTestReceiptDefaultWidth;
  std::int64_t width = 0;
  try {
    width = text::whole_number(cpl);
  } catch (const text::FieldError& e) {
    throw text::FieldError(std::string("Lebar baris (cpl) tidak valid: ") + e.what());
  }
  if (width < 1 || width > kTestReceiptMaxWidth) {
    throw RenderError("Lebar baris " + std::to_string(width) + " di luar batas 1.." +
                      std::to_string(kTestReceiptMaxWidth) + " karakter");
  }
  return width;
}

}  // namespace

std::string test_bytes(const text::Json& cpl) { return test_bytes(cpl, QDateTime::currentDateTime()); }

std::string test_bytes(const text::Json& cpl, const QDateTime& now) {
  const std::int64_t width = test_receipt_width(cpl);
  const std::string rule(static_cast<std::size_t>(width), '-');

  std::string out;
  out.reserve(2 * rule.size() + 160);
  out += kInit;
  out += kCentre;
  out += kBoldOn;
  out += settings::APP_NAME;
  out += '\n';
  out += kBoldOff;
  out += "CETAK UJI\n";
  out += rule + '\n';
  out += kAlignLeft;
  out += std::string("Versi   : ") + settings::APP_VERSION + '\n';
  out += "Lebar   : " + std::to_string(width) + " karakter\n";
  out += "Waktu   : " + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString() + '\n';
  out += rule + '\n';
  out += kCentre;
  out += "Printer siap dipakai\n\n\n\n";
  out += kFullCut;
  return out;
}

}  // namespace kirna::render
