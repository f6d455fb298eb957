/*
 * Reads and writes one INI section of UTF-8 text. Reading splits the text into lines, trims them
 * and keeps the key values of the wanted section. Writing emits CR LF lines and rejects values
 * that hold line breaks.
 */
#include "settings/ini_file.h"

#include <stdexcept>

#include "text/columns.h"

namespace kirna::settings {

namespace {

// Splits at CR LF, LF or CR, as a text-mode read would.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR directly followed by LF is one break, so "a\r\n\r\nb" gives "a", "", "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a break still counts, and a final break adds no empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::map<std::string, std::string> read_ini_section(std::string_view text, std::string_view section) {
  std::map<std::string, std::string> values;
  bool in_section = false;
  for (std::string_view raw : split_lines(text)) {
    std::string line = text::trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.rfind(']');
      // A name needs at least one character; "[]", or a "[" without "]", falls through to the
      // setting test.
      if (close != std::string::npos && close >= 2) {
        in_section = std::string_view(line).substr(1, close - 1) == section;
        continue;
      }
    }
    // The first of either sign splits the line, so "a: b=c" gives key "a" and value "b=c".
    std::size_t sep = line.find_first_of("=:");
    if (sep == std::string::npos || !in_section) continue;
    std::string key = text::to_lower(text::trim(std::string_view(line).substr(0, sep)));
    if (key.empty()) continue;
    // A repeated key overwrites the earlier value.
    values[key] = text::trim(std::string_view(line).substr(sep + 1));
  }
  return values;
}

std::string write_ini_section(std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "[" + std::string(section) + "]\r\n";
  for (const auto& [key, value] : entries) {
    // The check runs before the line is appended, so a bad value throws without returning partial
    // text.
    if (value.find_first_of("\r\n") != std::string::npos) {
      throw std::invalid_argument("nilai " + key + " berisi baris baru");
    }
    out += key + " = " + value + "\r\n";
  }
  out += "\r\n";
  return out;
}

}  // namespace kirna::settings
