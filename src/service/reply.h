// What a handler answers: a status, a body with its content type and any
// extra headers. The HTTP layer adds the cross-origin headers itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirna::service {

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type;  // empty for an empty body
  std::vector<std::pair<std::string, std::string>> headers;
};

// A JSON reply; member order is kept. Text that is not valid UTF-8 (say, a
// system message in a legacy code page) is replaced, never a failure.
Reply json_reply(int status, const nlohmann::ordered_json& body);
Reply empty_reply(int status);

// The server's own error page for 404, 405, 500 and other error statuses.
Reply generic_page(int status);
std::string reason_phrase(int status);

}  // namespace kirna::service
