// The two reply envelopes.
//
// Legacy envelope (order-document, raw-bytes and PDF endpoints):
//   {"status": "success", ...} or {"status": "error", "message": text}.
// API envelope (token routes, /health, /tampilkan):
//   {"ok": true, ...} or {"ok": false, "error": {"code": CODE, "message": text}}.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "service/reply.h"

namespace kirna::service {

// `extra` must be an object (or null); its members follow "status".
Reply legacy_ok(const nlohmann::ordered_json& extra = nullptr, int status = 200);
Reply legacy_error(int status, const std::string& message);

// `fields` must be an object (or null); its members follow "ok".
Reply api_ok(const nlohmann::ordered_json& fields = nullptr, int status = 200);
nlohmann::ordered_json api_error_object(const std::string& code, const std::string& message);
Reply _api_err(const std::string& code, const std::string& message, int status);

}  // namespace kirna::service
