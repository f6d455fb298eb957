// Reading the fields of an order document's JSON request: the readers the
// renderers share, with failure texts that name the field.
// Pure; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/field.h"

namespace kirna::render {

// Runs a field read; a FieldError from it becomes
// "Kolom <name> tidak valid: <reason>".
template <class Read>
auto read_named(std::string_view name, Read&& read) {
  try {
    return read();
  } catch (const text::FieldError& e) {
    throw text::FieldError("Kolom " + std::string(name) + " tidak valid: " + e.what());
  }
}

// Field text of member `key`, or `fallback` when it is absent. Never fails:
// every JSON value has a field text.
std::string text_or(const text::Json& object, const char* key, std::string_view fallback);

// Field number of member `key`, or 0 when it is absent. A failure names the
// field as "<key> pada <context>" when a context is given ("qty pada item 3").
double number_or_zero(const text::Json& object, const char* key, std::string_view context = {});

// The lowest and highest printer width a document accepts.
struct WidthLimits {
  std::int64_t min;
  std::int64_t max;
};

// `width` itself when it lies within `limits`; otherwise throws RenderError
// "Lebar printer <document> <width> terlalu kecil/besar (...)".
std::int64_t checked_width(std::int64_t width, std::string_view document, WidthLimits limits);

// The 10-cpi width of a document: the request's `printer_width` when present,
// else `configured`. Throws RenderError naming `document` ("Lebar printer
// <document> ... terlalu kecil/besar") when it lies outside `limits`.
std::int64_t printer_width(const text::Json& data, std::int64_t configured, std::string_view document,
                           WidthLimits limits);

}  // namespace kirna::render
