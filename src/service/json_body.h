// Reading JSON request bodies. A body counts as JSON only when its content
// type is application/json or another media type with the suffix +json
// (parameters such as charset allowed) and it parses as JSON text in UTF-8.
//
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kirna::service {

// A strict body that is not JSON. what() is the failure text for the client.
class BodyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool is_json_content_type(std::string_view content_type);

// Lenient: a body that is not JSON, and a JSON null, give nullopt.
std::optional<nlohmann::json> lenient_json_body(const httplib::Request& req);
// Strict: a body that is not JSON throws BodyError (null is returned as null).
nlohmann::json strict_json_body(const httplib::Request& req);

}  // namespace kirna::service
