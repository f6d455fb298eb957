// UTF-8 to Windows-1252, and the UTF-8 reading the ESC/P renderers share.
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kirna::render {

// Encodes UTF-8 text in Windows-1252; every character the code page cannot
// hold (including its five unassigned bytes 81 8D 8F 90 9D) becomes "?".
// Each byte that is not part of well-formed UTF-8 also becomes one "?".
std::string to_cp1252(std::string_view utf8);

// True when the text has any byte outside ASCII.
bool has_non_ascii(std::string_view text);

// One character read from UTF-8 text: its code point and how many bytes it
// takes. A byte that does not start a well-formed sequence (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF, no truncation) reads
// as kNotUtf8 with size 1, so callers resynchronise on the next byte -- the
// same one-byte-per-bad-byte rule the column text uses when it counts widths.
struct Utf8Char {
  char32_t code_point;
  std::size_t size;
};
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// Reads the character that starts at `pos` (pos < text.size()).
Utf8Char read_utf8_char(std::string_view text, std::size_t pos);

// Offset of the first byte at or after `from` that is not part of
// well-formed UTF-8, or npos when there is none.
std::size_t find_not_utf8(std::string_view text, std::size_t from = 0);

}  // namespace kirna::render
