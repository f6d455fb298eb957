/*
 * Reads and writes the Desktop Entry pieces the autostart entry needs, entirely on in-memory text.
 * exec_for builds an Exec value by quoting a path and then applying escape_string, and
 * program_of_exec undoes both steps in the reverse order. value_of scans the file line by line and
 * checks every line's form, so one malformed line anywhere makes the whole text fail. No function
 * keeps state between calls.
 */
#include "platform/desktop_entry.h"

namespace kirna::platform::desktop_entry {

namespace {

// Characters that must be backslash-escaped inside a quoted Exec argument.
bool reserved_in_quotes(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

// Undoes the string escapes, including "\s" for a space, which escape_string never writes; for
// example "a\sb" gives "a b". A backslash at the very end, or one followed by any other character,
// gives nullopt.
std::optional<std::string> unescape_string(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Spaces are left as they are, because "\s" is optional when writing; the extra 8 bytes are only
// spare room for escapes.
std::string escape_string(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// For /opt/a "b"% the quoting gives "/opt/a \"b\"%%", and escape_string then doubles each
// backslash: "/opt/a \\"b\\"%%".
std::string exec_for(std::string_view program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (reserved_in_quotes(c)) quoted += '\\';
    if (c == '%') quoted += '%';  // a lone '%' would start a field code
    quoted += c;
  }
  quoted += '"';
  return escape_string(quoted);
}

// Launchers read Exec as a shell-like command line after the string escapes
// and the field codes; double quotes (with their four escapes), single quotes
// and a backslash outside quotes are understood as a shell would, so entries
// edited by hand read the way a launcher runs them.
std::optional<std::string> program_of_exec(std::string_view exec_value) {
  // The string escapes are removed before the command line is parsed, mirroring exec_for, which
  // applies them last.
  const std::optional<std::string> line = unescape_string(exec_value);
  if (!line) return std::nullopt;
  const std::string& s = *line;
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  std::string program;
  // The program ends at the first blank or line break outside quotes; quoted and unquoted pieces
  // join into one argument, so a"b c"d gives "ab cd".
  while (i < s.size() && !is_blank(s[i]) && s[i] != '\n') {
    const char c = s[i++];
    if (c == '%') {
      // Only "%%" may appear in the program; any other field code, or a trailing '%', rejects the
      // value.
      if (i == s.size() || s[i] != '%') return std::nullopt;
      program += '%';
      ++i;
    } else if (c == '"') {
      for (;;) {
        if (i == s.size()) return std::nullopt;
        const char q = s[i++];
        if (q == '"') break;
        if (q == '%') {
          if (i == s.size() || s[i] != '%') return std::nullopt;
          program += '%';
          ++i;
        } else if (q == '\\' && i < s.size() && reserved_in_quotes(s[i])) {
          program += s[i++];
        } else {
          program += q;
        }
      }
    } else if (c == '\'') {
      // Single-quoted text is copied as it stands, with no escapes and no field codes, up to the
      // next single quote.
      const std::size_t end = s.find('\'', i);
      if (end == std::string::npos) return std::nullopt;
      program.append(s, i, end - i);
      i = end + 1;
    } else if (c == '\\') {
      if (i == s.size()) return std::nullopt;
      program += s[i++];
    } else {
      program += c;
    }
  }
  // Catches an empty or all-blank value and an empty pair of quotes such as "".
  if (program.empty()) return std::nullopt;
  return program;
}

std::optional<std::string> value_of(std::string_view file_text, std::string_view key) {
  std::optional<std::string> found;
  bool in_entry_group = false;
  bool seen_group = false;
  std::size_t start = 0;
  // "<=" also handles a last line that has no newline. When the text ends in '\n', the final empty
  // line is skipped as blank; start then becomes size + 1 and the loop stops.
  while (start <= file_text.size()) {
    std::size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(start, end - start);
    start = end + 1;
    // Files with CRLF line endings are read like LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    if (content.front() == '[') {
      // A line that starts with '[' but does not end with ']' makes the whole file invalid.
      if (content.back() != ']') return std::nullopt;
      seen_group = true;
      // Keys in other groups are ignored, but their lines must still be well formed.
      in_entry_group = content == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = content.find('=');
    // This check runs even after the key has been found, so a bad line later in the file still
    // yields nullopt.
    if (eq == std::string_view::npos || eq == 0 || !seen_group) return std::nullopt;
    // Later duplicates win, as in GLib's key file reader.
    if (in_entry_group && trimmed(content.substr(0, eq)) == key) {
      // The value is cut from the untrimmed line at its first '=', which is the same '=' as in
      // content, since the blanks before it contain none. Escapes stay in place, and trailing
      // blanks survive: "Exec = a b " gives "a b ".
      std::string_view value = line.substr(line.find('=') + 1);
      while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
      found = std::string(value);
    }
  }
  return found;
}

}  // namespace kirna::platform::desktop_entry
