// Reading ESC/P output back for assertions: the text with the commands the
// invoice and delivery note use taken out, split into pages and lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kirna::render::testing {

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }
inline std::string rep(char c, std::size_t n) { return std::string(n, c); }

// Removes ESC @, ESC P, ESC M (two bytes) and ESC C n, ESC x n, ESC E n
// (three bytes). Any other ESC is left, so a stray command shows up.
inline std::string strip_escp(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1B' && i + 1 < bytes.size()) {
      const char c = bytes[i + 1];
      if (c == '@' || c == 'P' || c == 'M') {
        i += 1;
        continue;
      }
      if ((c == 'C' || c == 'x' || c == 'E') && i + 2 < bytes.size()) {
        i += 2;
        continue;
      }
    }
    out += bytes[i];
  }
  return out;
}

// Splits on `sep`; a trailing separator gives no empty last piece.
inline std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(sep, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

struct PrintedPage {
  std::string raw;                 // the page's bytes without its form feed
  std::vector<std::string> lines;  // text lines, commands removed
  std::size_t line_feeds = 0;
};

// The pages of a job that ends every page with a form feed; the bytes before
// the first page's heading (init, pitch, page length) belong to page 1.
inline std::vector<PrintedPage> pages_of(std::string_view job) {
  std::vector<PrintedPage> pages;
  for (const std::string& raw : split(job, '\x0C')) {
    PrintedPage page;
    page.raw = raw;
    const std::string text = strip_escp(raw);
    for (char c : text) page.line_feeds += c == '\n';
    // Keep empty lines: split on LF by hand.
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      page.lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace kirna::render::testing
