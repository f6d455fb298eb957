// Column text and Unicode casing over UTF-8 std::string. Widths count code
// points, never bytes; nothing is ever cut. A byte that is not part of a
// well-formed UTF-8 sequence counts as one character and is kept as it is.
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kirna::text {

// Number of Unicode code points in UTF-8 text.
std::size_t code_points(std::string_view utf8);

// Pads with blanks on the right / left up to `width` code points.
std::string ljust(std::string_view utf8, std::size_t width);
std::string rjust(std::string_view utf8, std::size_t width);
// Centres; when the padding is odd, the extra blank goes to the right.
std::string center(std::string_view utf8, std::size_t width);

// The first `count` code points (for layouts that cut on purpose).
std::string first_code_points(std::string_view utf8, std::size_t count);

// Full Unicode case mappings (ß -> SS), as QString has them; ASCII text is
// mapped without a QString round trip.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

// Removes Unicode white space (the White_Space property, the same set as
// QChar::isSpace: ASCII blanks and controls 09..0D, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends.
std::string trim(std::string_view utf8);

// `text` repeated `count` times ("-" * 42).
std::string repeat(std::string_view text, std::size_t count);

}  // namespace kirna::text
