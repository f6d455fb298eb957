// Small UTF-8 helpers shared by the text rules. Invalid input never throws:
// a byte that does not start a well-formed sequence stands for itself, one
// "character" of one byte. Pure; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kirna::text::utf8 {

// Length (2..4) of the well-formed multi-byte sequence that starts at `pos`
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or 0
// when the byte there is ASCII or does not start one.
std::size_t multibyte_length(std::string_view text, std::size_t pos);

// Byte length of the character at `pos`: 1 for ASCII and for an invalid
// byte, else the length of its sequence.
inline std::size_t char_length(std::string_view text, std::size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  const std::size_t n = multibyte_length(text, pos);
  return n == 0 ? 1 : n;
}

// True when every byte is ASCII.
bool is_ascii(std::string_view text);

// Byte length of the Unicode white space character (White_Space property:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000) at the start / end of `text`, or 0.
std::size_t leading_space_length(std::string_view text);
std::size_t trailing_space_length(std::string_view text);

// `text` without Unicode white space at both ends; no copy.
std::string_view trim_view(std::string_view text);

}  // namespace kirna::text::utf8
