// The line shapes of a receipt, at a line width of W characters. Widths
// count code points. Pure apart from appending to the given builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/escpos.h"

namespace kirna::render {

// k, then W - len(k) - len(v) - 1 blanks (none when that is below 1), then
// v and LF: a line that fits is W - 1 characters wide.
std::string kv(std::string_view k, std::string_view v, std::int64_t width);

// One amount line: lbl, at least one blank, the money text of val, LF,
// filling W characters (size 1: the whole part of W / 2, printed double
// width and height between GS ! 0x11 and GS ! 0; bold is then ignored).
// Bold wraps the line in ESC E 1 / ESC E 0.
void print_line(EscPos& printer, std::int64_t width, std::string_view lbl, double val, bool bold = false,
                int size = 0);

// The amount line of an item: left and right parts with the gap between
// them filling W; when no blank would be left, the right part goes on a
// line of its own, right-aligned.
void item_amount_line(EscPos& printer, std::int64_t width, std::string_view left, std::string_view right);

}  // namespace kirna::render
