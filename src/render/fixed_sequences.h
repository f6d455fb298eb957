// Fixed ESC/POS sequences for receipt printers: the test receipt and the
// cash-drawer pulse. No state, no settings; the test receipt reads the clock.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include <QDateTime>

#include "text/field.h"

namespace kirna::render {

// ESC p 0 60 255: pulse drawer pin 2 on for 120 ms, off for 510 ms. Sent as a
// job of its own, with no initialise before it and no cut after it.
inline constexpr std::string_view DRAWER_PULSE{"\x1B\x70\x00\x3C\xFF", 5};

// Test receipt widths: an Empty cpl (null, 0, "") means the default.
inline constexpr long long kTestReceiptDefaultWidth = 48;
inline constexpr long long kTestReceiptMaxWidth = 1000;

// The test receipt for a line width of `cpl` characters (read as a whole
// number), stamped with the local time now. Throws text::FieldError when cpl
// is not Empty and not a whole number, RenderError when it is below 1 or
// above kTestReceiptMaxWidth.
std::string test_bytes(const text::Json& cpl);

// The same, stamped with `now` (local time).
std::string test_bytes(const text::Json& cpl, const QDateTime& now);

}  // namespace kirna::render
