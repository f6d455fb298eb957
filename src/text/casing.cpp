// Unicode casing and trimming of UTF-8 text. ASCII is handled byte by byte;
// only runs of non-ASCII characters go through QString, which has the full
// Unicode mappings (ß -> SS). Invalid bytes are copied unchanged so that
// nothing a client sent is lost or replaced.
#include <QString>

#include "text/columns.h"
#include "text/utf8.h"

namespace kirna::text {

namespace {

enum class Case { upper, lower };

inline char ascii_case(char c, Case to) {
  if (to == Case::upper) return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void append_unicode_case(std::string& out, std::string_view run, Case to) {
  // QString::fromUtf8 takes a U+FEFF at the start of its input for a
  // byte-order mark and drops it; the character has no case, so copy it.
  constexpr std::string_view kFeff = "\xEF\xBB\xBF";
  while (run.starts_with(kFeff)) {
    out.append(kFeff);
    run.remove_prefix(kFeff.size());
  }
  if (run.empty()) return;
  const QString text = QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size()));
  const QByteArray mapped = (to == Case::upper ? text.toUpper() : text.toLower()).toUtf8();
  out.append(mapped.constData(), static_cast<std::size_t>(mapped.size()));
}

std::string change_case(std::string_view utf8, Case to) {
  if (utf8::is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out) c = ascii_case(c, to);
    return out;
  }
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  const std::size_t n = utf8.size();
  while (pos < n) {
    const char c = utf8[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(ascii_case(c, to));
      ++pos;
      continue;
    }
    // Gather a run of well-formed non-ASCII characters for one QString call.
    const std::size_t start = pos;
    while (pos < n && static_cast<unsigned char>(utf8[pos]) >= 0x80) {
      const std::size_t len = utf8::multibyte_length(utf8, pos);
      if (len == 0) break;
      pos += len;
    }
    if (pos > start) {
      append_unicode_case(out, utf8.substr(start, pos - start), to);
    } else {
      out.push_back(c);  // invalid byte: kept as it is
      ++pos;
    }
  }
  return out;
}

}  // namespace

std::string to_upper(std::string_view utf8) { return change_case(utf8, Case::upper); }

std::string to_lower(std::string_view utf8) { return change_case(utf8, Case::lower); }

std::string trim(std::string_view utf8) { return std::string(utf8::trim_view(utf8)); }

}  // namespace kirna::text
