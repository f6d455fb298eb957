// The customer receipt: one sale (or a report text) as ESC/POS bytes for an
// Epson TM-T88V class roll printer.
//
// Pure apart from reading CFG, the logo file and writing one diagnostic line
// to standard output when the logo cannot be printed. Thread-safe: each
// call takes its own CFG snapshot and builder and keeps nothing.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kirna::render {

// The receipt bytes for a sale object. Throws text::FieldError or
// RenderError (with a failure text naming the field) when a number field or
// the item list cannot be read, or when WIDTH_STRUK lies outside
// receipt::kMinWidth..kMaxWidth; nothing is produced then.
std::string generate_receipt_bytes(const nlohmann::json& data);

namespace receipt {

// The line widths a receipt accepts, in characters. WIDTH_STRUK comes from
// config.ini as any 64-bit number; beyond this range it is refused before it
// sizes a separator or enters the line arithmetic.
inline constexpr long long kMinWidth = 1;
inline constexpr long long kMaxWidth = 1000;

}  // namespace receipt

}  // namespace kirna::render
