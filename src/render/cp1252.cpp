#include "render/cp1252.h"

#include <array>

#include "text/utf8.h"

namespace kirna::render {

namespace {

// Code points of bytes 80..9F; 0 marks the five unassigned bytes.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encode(char32_t cp) {
  // Latin-1 part: U+00A0..U+00FF map to themselves. U+0080..U+009F do not:
  // those bytes hold the typographic characters of the table above.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

Utf8Char read_utf8_char(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  // Well-formedness is decided where the column text decides it, so widths
  // and encoding agree on every byte.
  const std::size_t size = text::utf8::multibyte_length(text, pos);
  if (size == 0) return {kNotUtf8, 1};
  char32_t cp = lead & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < size; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
  return {cp, size};
}

std::size_t find_not_utf8(std::string_view text, std::size_t from) {
  // Mostly ASCII padding: only bytes from 80 on need decoding.
  for (std::size_t i = from; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char ch = read_utf8_char(text, i);
    if (ch.code_point == kNotUtf8) return i;
    i += ch.size;
  }
  return std::string_view::npos;
}

std::string to_cp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const Utf8Char ch = read_utf8_char(utf8, i);
    out.push_back(ch.code_point == kNotUtf8 ? '?' : encode(ch.code_point));
    i += ch.size;
  }
  return out;
}

bool has_non_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace kirna::render
