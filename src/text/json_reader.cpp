/*
 * Parses outside JSON through nlohmann's SAX interface with a builder that forwards each event to
 * the library's DOM builder. The builder counts open arrays and objects to refuse nesting past
 * kMaxJsonDepth, and stores oversized integer literals as strings of their digits. read_json runs
 * one strict parse into a local value and returns it only on success.
 */
#include "text/json_reader.h"


namespace kirna::text {

namespace {

using Json = nlohmann::json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// True for a number literal without fraction or exponent.
bool is_integer_lexeme(std::string_view lexeme) {
  return lexeme.find_first_of(".eE") == std::string_view::npos;
}

// Builds the value through nlohmann's own DOM builder, refusing nesting past
// the limit and keeping integer literals that no 64-bit type holds as text.
class BoundedDomBuilder {
 public:
  // Without exceptions, the DOM builder reports a parse error by return value rather than
  // throwing.
  explicit BoundedDomBuilder(Json& root) : dom_(root, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& lexeme) {
    // An integer literal arrives here only when neither int64 nor uint64 holds it, such as
    // 99999999999999999999.
    if (!is_integer_lexeme(lexeme)) return dom_.number_float(value, lexeme);
    // The DOM builder's string event takes a non-const reference, so the lexeme is copied.
    Json::string_t digits = lexeme;
    return dom_.string(digits);
  }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t elements) { return enter() && dom_.start_object(elements); }
  bool key(Json::string_t& value) { return dom_.key(value); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t elements) { return enter() && dom_.start_array(elements); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    return dom_.parse_error(position, last_token, ex);
  }

  const std::string& error() const { return error_; }

 private:
  bool enter() {
    // With 512 levels open, the next opening is refused and the parse stops with this message.
    if (depth_ == kMaxJsonDepth) {
      error_ = "JSON bersarang lebih dari " + std::to_string(kMaxJsonDepth) + " tingkat";
      return false;
    }
    ++depth_;
    return true;
  }

  DomBuilder dom_;
  std::size_t depth_ = 0;
  std::string error_;
};

}  // namespace

std::optional<Json> read_json(std::string_view text, std::string* error) {
  Json value;
  BoundedDomBuilder builder(value);
  const bool parsed = Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!parsed) {
    if (error) *error = builder.error().empty() ? std::string("bukan JSON") : builder.error();
    return std::nullopt;
  }
  return value;
}

}  // namespace kirna::text
