// The INI dialect of config.ini, on UTF-8 text (the code page is handled by
// the caller). Pure functions; thread-safe.
//
// Reading is forgiving, because users edit the file by hand: lines that are
// neither a section header, a comment nor a "key = value" line are skipped,
// and when a key is given twice the later line wins.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kirna::settings {

// The settings under `[section]` (the name matched exactly, letter case
// included; the section may appear more than once). Keys are lower-cased,
// keys and values have their blanks removed at both ends.
//
// A line is: empty; a comment (first non-blank character "#" or ";"); a
// header (trimmed line starting with "[" whose last "]" closes the name); or
// a setting, key and value split at the first "=" or ":". Lines of other
// shapes, settings before the first header and settings with an empty key
// are skipped.
std::map<std::string, std::string> read_ini_section(std::string_view text, std::string_view section);

// "[section]" and one "key = value" line per entry, in the given order, each
// ending with CR LF, then one empty line. Keys are written as given. Throws
// std::invalid_argument for a value holding a line break, which could not be
// read back as one value.
std::string write_ini_section(std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace kirna::settings
