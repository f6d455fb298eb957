/*
 * Sets the CORS and private-network headers on a response, computed from the request alone.
 */
#include "service/cors.h"

namespace kirna::service {

namespace {
void replace_header(httplib::Response& res, const char* name, const std::string& value) {
  // set_header adds another value rather than replacing one, so earlier values are erased first.
  res.headers.erase(name);
  res.set_header(name, value);
}
}  // namespace

void _cors_private_network(const httplib::Request& req, httplib::Response& res) {
  replace_header(res, "Access-Control-Allow-Private-Network", "true");
  // With an Origin the value is echoed and caches are told it varies by Origin; without one, "*".
  if (req.has_header("Origin")) {
    replace_header(res, "Access-Control-Allow-Origin", req.get_header_value("Origin"));
    replace_header(res, "Vary", "Origin");
  } else {
    replace_header(res, "Access-Control-Allow-Origin", "*");
  }
  // Only a preflight that names a method gets Allow-Methods, echoing exactly what was asked for,
  // and likewise for the headers.
  if (req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method")) {
    replace_header(res, "Access-Control-Allow-Methods", req.get_header_value("Access-Control-Request-Method"));
    if (req.has_header("Access-Control-Request-Headers")) {
      replace_header(res, "Access-Control-Allow-Headers", req.get_header_value("Access-Control-Request-Headers"));
    }
  }
}

}  // namespace kirna::service
