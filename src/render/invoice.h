// The ESC/P invoice for dot-matrix printers on continuous forms: full pages
// of 66 lines (45 rows) or half pages of 33 lines (15 rows), a three-line
// heading on every page, a continuation banner on all but the last page and
// the totals with signature lines on the last.
//
// Pure: reads WIDTH_INVOICE and PAPER_SIZE_INVOICE from one CFG snapshot per
// call and keeps nothing. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "text/field.h"

namespace kirna::render {

// The whole print job, every page, as bytes. Throws text::FieldError for a
// field that cannot be read and RenderError for a layout it cannot make (a
// width below 38, items that are not a list, text that is not UTF-8); then
// nothing is returned.
std::string generate_invoice_bytes(const text::Json& data);

namespace invoice {

// The smallest and largest 10-cpi width accepted (the name column is
// W12 - 45 wide, so 38 leaves it empty).
inline constexpr long long kMinWidth = 38;
inline constexpr long long kMaxWidth = 1000;

// Text as UTF-8 bytes; throws RenderError for bytes that are not
// well-formed UTF-8 (an unpaired surrogate among them).
std::string to_b(std::string_view text);

// One footer entry of 30 characters: lbl left-aligned in 14, ": ", then the
// money text of val right-aligned in 14.
std::string format_right_line(std::string_view lbl, double val);

}  // namespace invoice
}  // namespace kirna::render
