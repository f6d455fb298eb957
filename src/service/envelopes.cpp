/*
 * Builds the two JSON reply envelopes. The success builders put their own marker member first,
 * then copy in the caller's members, in order. The error builders produce a fixed message body, or
 * a fixed code-and-message body. Every reply goes out through json_reply with the given status.
 */
#include "service/envelopes.h"

namespace kirna::service {

using OJson = nlohmann::ordered_json;

namespace {
void append_members(OJson& into, const OJson& extra) {
  // A null default, an array or a scalar adds nothing, and the body stays just the marker.
  if (!extra.is_object()) return;
  // An existing key is overwritten in place, so an extra "status" or "ok" member replaces the
  // marker's value.
  for (const auto& [key, value] : extra.items()) into[key] = value;
}
}  // namespace

Reply legacy_ok(const OJson& extra, int status) {
  OJson body = {{"status", "success"}};
  append_members(body, extra);
  return json_reply(status, body);
}

Reply legacy_error(int status, const std::string& message) {
  return json_reply(status, OJson{{"status", "error"}, {"message", message}});
}

Reply api_ok(const OJson& fields, int status) {
  OJson body = {{"ok", true}};
  append_members(body, fields);
  return json_reply(status, body);
}

OJson api_error_object(const std::string& code, const std::string& message) {
  return OJson{{"code", code}, {"message", message}};
}

Reply _api_err(const std::string& code, const std::string& message, int status) {
  return json_reply(status, OJson{{"ok", false}, {"error", api_error_object(code, message)}});
}

}  // namespace kirna::service
