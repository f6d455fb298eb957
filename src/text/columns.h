// Column text and Unicode casing over UTF-8 std::string. Widths count code
// points, never bytes; nothing is ever cut. Pure; thread-safe.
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

// Full Unicode case mappings (ß -> SS).
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

// Removes Unicode white space at both ends.
std::string trim(std::string_view utf8);

// `text` repeated `count` times ("-" * 42).
std::string repeat(std::string_view text, std::size_t count);

}  // namespace kirna::text
