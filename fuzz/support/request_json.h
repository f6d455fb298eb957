// A fuzz input read as a JSON request body, by the same reader the endpoints
// use, so any limit that reader sets applies here too.
#pragma once

#include <optional>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/json_body.h"

namespace kirna::fuzz {

inline httplib::Request json_request(std::string_view body, const char* content_type = "application/json") {
  httplib::Request req;
  req.set_header("Content-Type", content_type);
  req.body.assign(body.data(), body.size());
  return req;
}

// The body as JSON, or nothing when the endpoints would refuse it.
inline std::optional<nlohmann::json> request_json(std::string_view body) {
  try {
    return service::strict_json_body(json_request(body));
  } catch (const service::BodyError&) {
    return std::nullopt;
  }
}

}  // namespace kirna::fuzz
