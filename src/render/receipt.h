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
// the item list cannot be read; nothing is produced then.
std::string generate_receipt_bytes(const nlohmann::json& data);

}  // namespace kirna::render
