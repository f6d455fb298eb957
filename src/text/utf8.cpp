#include "text/utf8.h"

#include <cstring>

namespace kirna::text::utf8 {

namespace {

inline unsigned char byte_at(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

inline bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::size_t multibyte_length(std::string_view text, std::size_t pos) {
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = byte_at(text, pos);
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    return left >= 2 && is_continuation(byte_at(text, pos + 1)) ? 2 : 0;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3) return 0;
    const unsigned char b1 = byte_at(text, pos + 1);
    // E0 needs A0.. (no overlong form), ED stops at 9F (no surrogates).
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < lo || b1 > hi) return 0;
    return is_continuation(byte_at(text, pos + 2)) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4) return 0;
    const unsigned char b1 = byte_at(text, pos + 1);
    // F0 needs 90.. (no overlong form), F4 stops at 8F (U+10FFFF).
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < lo || b1 > hi) return 0;
    return is_continuation(byte_at(text, pos + 2)) &&
                   is_continuation(byte_at(text, pos + 3))
               ? 4
               : 0;
  }
  return 0;
}

bool is_ascii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  // Eight bytes at a time: any high bit set means a non-ASCII byte.
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) return false;
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
    ++p;
    --n;
  }
  return true;
}

namespace {

inline bool is_ascii_space(unsigned char b) {
  return b == 0x20 || (b >= 0x09 && b <= 0x0D);
}

// Every non-ASCII white space character is a complete sequence whose first
// byte is a lead byte, so matching its bytes at either end of the text is
// enough: it can never be the tail of some other character.
std::size_t space_length_at(std::string_view text, std::size_t pos) {
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = byte_at(text, pos);
  if (b0 < 0x80) return is_ascii_space(b0) ? 1 : 0;
  if (b0 == 0xC2 && left >= 2) {
    const unsigned char b1 = byte_at(text, pos + 1);
    return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;
  }
  if (left < 3) return 0;
  const unsigned char b1 = byte_at(text, pos + 1);
  const unsigned char b2 = byte_at(text, pos + 2);
  if (b0 == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80) {
    // U+2000..U+200A, U+2028, U+2029, U+202F
    return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 ||
                   b2 == 0xAF
               ? 3
               : 0;
  }
  if (b0 == 0xE2 && b1 == 0x81) return b2 == 0x9F ? 3 : 0;  // U+205F
  if (b0 == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
  return 0;
}

}  // namespace

std::size_t leading_space_length(std::string_view text) {
  return text.empty() ? 0 : space_length_at(text, 0);
}

std::size_t trailing_space_length(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0) return 0;
  if (byte_at(text, n - 1) < 0x80) return is_ascii_space(byte_at(text, n - 1)) ? 1 : 0;
  if (n >= 2 && space_length_at(text, n - 2) == 2) return 2;
  if (n >= 3 && space_length_at(text, n - 3) == 3) return 3;
  return 0;
}

std::string_view trim_view(std::string_view text) {
  while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

}  // namespace kirna::text::utf8
