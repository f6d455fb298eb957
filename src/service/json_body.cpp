/*
 * Decides from the Content-Type whether a request carries JSON, then parses the body. The strict
 * reader throws BodyError when it does not, and the lenient one returns nullopt.
 */
#include "service/json_body.h"

#include <algorithm>
#include <cctype>

#include "text/json_reader.h"

namespace kirna::service {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Only spaces and tabs are trimmed, and only around the media type ahead of any parameters.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_token_char(char c) {
  // The HTTP token characters, besides letters and digits.
  static constexpr std::string_view specials = "!#$%&'*+-.^_`|~";
  return std::isalnum(static_cast<unsigned char>(c)) || specials.find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char); }

}  // namespace

bool is_json_content_type(std::string_view content_type) {
  // Parameters after the first semicolon are dropped and case is ignored, so "Application/JSON;
  // charset=utf-8" matches.
  const std::string media = lower(trim(content_type.substr(0, content_type.find(';'))));
  if (media == "application/json") return true;
  const auto slash = media.find('/');
  if (slash == std::string::npos) return false;
  const std::string_view type = std::string_view(media).substr(0, slash);
  const std::string_view subtype = std::string_view(media).substr(slash + 1);
  // The subtype must be longer than five characters, which rules out a bare "+json":
  // "application/vnd.api+json" passes, while "application/+json" fails.
  return is_token(type) && is_token(subtype) && subtype.size() > 5 && subtype.ends_with("+json");
}

nlohmann::json strict_json_body(const httplib::Request& req) {
  if (!is_json_content_type(req.get_header_value("Content-Type"))) {
    throw BodyError("Body bukan JSON: Content-Type harus application/json");
  }
  // read_json gives nullopt for text it cannot parse, and the strict path turns that into
  // BodyError.
  std::optional<nlohmann::json> body = text::read_json(req.body);
  if (!body) throw BodyError("Body bukan JSON yang sah (UTF-8)");
  return std::move(*body);
}

std::optional<nlohmann::json> lenient_json_body(const httplib::Request& req) {
  if (!is_json_content_type(req.get_header_value("Content-Type"))) return std::nullopt;
  std::optional<nlohmann::json> body = text::read_json(req.body);
  if (!body || body->is_null()) return std::nullopt;
  return body;
}

}  // namespace kirna::service
