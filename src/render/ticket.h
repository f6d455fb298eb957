// Plain-text kitchen and bar tickets made from a client's marked-up ticket
// text: tags and line-alignment markers removed, Windows-1252 text between an
// initialise and a full cut. Never fails. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "text/field.h"

namespace kirna::render {

// Removes the markup of ticket text, keeping UTF-8: every "<...>" tag with at
// least one character inside (across lines too); one "[L]", "[C]" or "[R]"
// at the start of the text and after every LF; then every other "[R]" and
// "[C]" becomes two blanks. Markup that is not well formed stays.
std::string strip_ticket_markup(std::string_view content);

// ESC @, the flattened content (read as field text) in Windows-1252 with "?"
// for what it cannot hold, four LF, GS V 0.
std::string ticket_bytes(const text::Json& content);

}  // namespace kirna::render
