#include "render/fields.h"

#include "render/render_error.h"

namespace kirna::render {

std::string text_or(const text::Json& object, const char* key, std::string_view fallback) {
  const text::Json* value = text::member(object, key);
  return value == nullptr ? std::string(fallback) : text::field_text(*value);
}

double number_or_zero(const text::Json& object, const char* key, std::string_view context) {
  const text::Json* value = text::member(object, key);
  if (value == nullptr) return 0.0;
  const std::string name = context.empty() ? std::string(key) : std::string(key) + " pada " + std::string(context);
  return read_named(name, [&] { return text::field_number(*value); });
}

std::int64_t printer_width(const text::Json& data, std::int64_t configured, std::string_view document,
                           WidthLimits limits) {
  std::int64_t width = configured;
  if (const text::Json* given = text::member(data, "printer_width")) {
    width = read_named("printer_width", [&] { return text::whole_number(*given); });
  }
  return checked_width(width, document, limits);
}

std::int64_t checked_width(std::int64_t width, std::string_view document, WidthLimits limits) {
  const std::string prefix = "Lebar printer " + std::string(document) + " " + std::to_string(width);
  if (width < limits.min) {
    throw RenderError(prefix + " terlalu kecil (minimal " + std::to_string(limits.min) + " karakter)");
  }
  if (width > limits.max) {
    throw RenderError(prefix + " terlalu besar (maksimal " + std::to_string(limits.max) + " karakter)");
  }
  return width;
}

}  // namespace kirna::render
