#include "render/ticket.h"

#include <array>

#include "render/cp1252.h"

namespace kirna::render {

namespace {

constexpr std::string_view kInit = "\x1B\x40";
constexpr std::string_view kFeedAndCut{"\x0A\x0A\x0A\x0A\x1D\x56\x00", 7};

// Deletes each "<" with one or more non-">" characters and its closing ">".
// Both delimiters are ASCII, so scanning bytes is safe in UTF-8.
std::string remove_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('<', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open + 1);
    // No ">" anywhere after: no later "<" can close either.
    if (close == std::string_view::npos) break;
    if (close == open + 1) {
      out.append(text.substr(pos, close + 1 - pos));  // "<>" stays
    } else {
      out.append(text.substr(pos, open - pos));
    }
    pos = close + 1;
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

bool is_marker_at(std::string_view text, std::size_t pos) {
  return pos + 3 <= text.size() && text[pos] == '[' && text[pos + 2] == ']' &&
         (text[pos + 1] == 'L' || text[pos + 1] == 'C' || text[pos + 1] == 'R');
}

// Drops one alignment marker at the start of the text and after every LF.
std::string remove_line_start_markers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool line_start = true;
  for (std::size_t pos = 0; pos < text.size();) {
    if (line_start && is_marker_at(text, pos)) {
      pos += 3;
      line_start = false;
      continue;
    }
    line_start = text[pos] == '\n';
    out += text[pos++];
  }
  return out;
}

std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, pos)) {
    out.append(text.substr(pos, at - pos));
    out.append(with);
    pos = at + what.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string strip_ticket_markup(std::string_view content) {
  const std::string lines = remove_line_start_markers(remove_tags(content));
  return replace_all(replace_all(lines, "[R]", "  "), "[C]", "  ");
}

std::string ticket_bytes(const text::Json& content) {
  // A string is its own field text; skip the copy for it.
  const std::string other = content.is_string() ? std::string() : text::field_text(content);
  const std::string_view text =
      content.is_string() ? std::string_view(content.get_ref<const std::string&>()) : std::string_view(other);
  std::string out(kInit);
  out += to_cp1252(strip_ticket_markup(text));
  out += kFeedAndCut;
  return out;
}

}  // namespace kirna::render
