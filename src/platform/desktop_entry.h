// Reading and writing the few parts of a freedesktop.org Desktop Entry file
// that the XDG autostart entry needs: string values with their escapes, the
// quoting of Exec arguments, and the keys of the [Desktop Entry] group.
// Text is UTF-8 (bytes are passed through as they are).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kirna::platform::desktop_entry {

// A value of type string as a file holds it: backslash, line break, tab and
// carriage return escaped.
std::string escape_string(std::string_view value);

// The Exec value that runs `program` without arguments: the path as one
// quoted argument, with the characters that quoting reserves escaped, '%'
// doubled, then escaped as a string value. Any path round-trips.
std::string exec_for(std::string_view program);

// The program (first argument) of an Exec value as a file holds it, or
// nullopt when the value has a bad escape, an unclosed quote, no program, or
// a field code in the program.
std::optional<std::string> program_of_exec(std::string_view exec_value);

// The raw value of `key` in the [Desktop Entry] group of `file_text`, or
// nullopt when the key is not there or the text is not a desktop entry file
// (a line that is neither a group, a key, a comment nor blank; a key before
// the first group).
std::optional<std::string> value_of(std::string_view file_text, std::string_view key);

}  // namespace kirna::platform::desktop_entry
