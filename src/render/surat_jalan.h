// The ESC/P delivery note ("surat jalan") of a stock transfer between
// branches: title (with a draft variant), transfer details, a table of items
// with an empty box per row for the physical check, a remark and three
// signature columns. One continuous document ended by a single form feed.
//
// Pure: reads WIDTH_INVOICE from one CFG snapshot per call and keeps nothing.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "text/field.h"

namespace kirna::render {

// The note as bytes. Throws text::FieldError for a field that cannot be read
// and RenderError for a layout it cannot make (a width below 40, items that
// are not a list of objects); then nothing is returned.
std::string generate_surat_jalan_bytes(const text::Json& data);

namespace surat_jalan {

// The smallest and largest 10-cpi width accepted (the name head is W - 40
// wide).
inline constexpr long long kMinWidth = 40;
inline constexpr long long kMaxWidth = 1000;

// Text as UTF-8 bytes; every byte that is not well-formed UTF-8 (an unpaired
// surrogate among them) becomes "?". Never fails.
std::string to_b(std::string_view text);

}  // namespace surat_jalan
}  // namespace kirna::render
