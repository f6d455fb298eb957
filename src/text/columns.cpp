/*
 * Measures, cuts and pads UTF-8 text by code points as utf8::char_length steps through it; padding
 * only adds blanks and never shortens the text.
 */
#include "text/columns.h"

#include "text/utf8.h"

namespace kirna::text {

std::size_t code_points(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t pos = 0;
  const std::size_t n = utf8.size();
  while (pos < n) {
    pos += utf8::char_length(utf8, pos);
    ++count;
  }
  return count;
}

std::string first_code_points(std::string_view utf8, std::size_t count) {
  std::size_t pos = 0;
  const std::size_t n = utf8.size();
  // Stops at the end of the text, so a count larger than its length returns the text whole.
  for (std::size_t taken = 0; taken < count && pos < n; ++taken) {
    pos += utf8::char_length(utf8, pos);
  }
  return std::string(utf8.substr(0, pos));
}

namespace {

std::string padded(std::string_view utf8, std::size_t left, std::size_t right) {
  std::string out;
  out.reserve(utf8.size() + left + right);
  out.append(left, ' ');
  out.append(utf8);
  out.append(right, ' ');
  return out;
}

std::size_t padding_for(std::string_view utf8, std::size_t width) {
  const std::size_t length = code_points(utf8);
  // A text at or past the width gets zero padding.
  return length >= width ? 0 : width - length;
}

}  // namespace

std::string ljust(std::string_view utf8, std::size_t width) {
  return padded(utf8, 0, padding_for(utf8, width));
}

std::string rjust(std::string_view utf8, std::size_t width) {
  return padded(utf8, padding_for(utf8, width), 0);
}

std::string center(std::string_view utf8, std::size_t width) {
  const std::size_t pad = padding_for(utf8, width);
  // "abc" centred in 8: pad 5, two blanks on the left and three on the right.
  return padded(utf8, pad / 2, pad - pad / 2);
}

std::string repeat(std::string_view text, std::size_t count) {
  std::string out;
  // A one-byte text is filled directly; an empty text gives an empty string for any count.
  if (text.size() == 1) {
    out.assign(count, text.front());
    return out;
  }
  out.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i) out.append(text);
  return out;
}

}  // namespace kirna::text
