// UTF-8 to Windows-1252. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kirna::render {

// Encodes UTF-8 text in Windows-1252; every character the code page cannot
// hold (including its five unassigned bytes 81 8D 8F 90 9D) becomes "?".
// Invalid UTF-8 bytes also become "?".
std::string to_cp1252(std::string_view utf8);

// True when the text has any byte outside ASCII.
bool has_non_ascii(std::string_view text);

}  // namespace kirna::render
