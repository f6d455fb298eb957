/*
 * Routes each request by splitting its path into segments and trying the registered routes in
 * order. The first route whose segments match and whose method list holds the request method
 * handles it. HEAD is looked up as GET, and a path that no route matches gets a 404 page. A
 * matched path without a suitable method gets a 405 page, or an empty 200 for OPTIONS, with an
 * Allow header gathered from every matching route. Token-guarded routes are wrapped at
 * registration, and handle turns any escaping exception into a 500 page.
 */
#include "service/service_app.h"

#include <algorithm>
#include <set>

#include "service/envelopes.h"
#include "service/token_check.h"

namespace kirna::service {

namespace {

// "/" → {""}; "/jobs/42" → {"jobs", "42"}. A path that does not start with
// "/" (such as "*") gives no segments and matches nothing.
bool split_path(const std::string& path, std::vector<std::string>& out) {
  // Each call starts from an empty vector, so a reused vector carries nothing over.
  out.clear();
  if (path.empty() || path.front() != '/') return false;
  std::size_t start = 1;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // Empty segments are kept: "/a//b" gives {"a", "", "b"} and "/a/" gives {"a", ""}, so a
    // trailing slash changes the match.
    out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool takes(const std::vector<std::string>& methods, const std::string& method) {
  return std::find(methods.begin(), methods.end(), method) != methods.end();
}

std::string join_allow(const std::set<std::string>& methods) {
  std::string out;
  for (const auto& m : methods) {
    if (!out.empty()) out += ", ";
    out += m;
  }
  return out;
}

}  // namespace

Handler require_token(Handler handler) {
  return [handler = std::move(handler)](const Request& req) -> Reply {
    // Preflight requests are answered before the token check, so a preflight needs no token.
    if (req.http.method == "OPTIONS") return empty_reply(204);
    if (!_token_ok(req.http)) return _api_err("UNAUTHORIZED", "Token salah atau tidak ada", 401);
    return handler(req);
  };
}

void ServiceApp::add_route(std::vector<std::string> methods, const std::string& pattern, Handler handler,
                           Guard guard) {
  Route route;
  route.methods = std::move(methods);
  std::vector<std::string> parts;
  split_path(pattern, parts);
  for (auto& part : parts) {
    // A segment needs at least one character between the angle brackets; "<>" stays literal text.
    const bool is_param = part.size() > 2 && part.front() == '<' && part.back() == '>';
    route.segments.push_back({is_param ? part.substr(1, part.size() - 2) : part, is_param});
  }
  // The guard is built into the stored handler, so dispatch never looks at it.
  route.handler = guard == Guard::token ? require_token(std::move(handler)) : std::move(handler);
  routes_.push_back(std::move(route));
}

bool ServiceApp::match(const Route& route, const std::vector<std::string>& path_segments,
                       std::map<std::string, std::string>* params) {
  if (route.segments.size() != path_segments.size()) return false;
  for (std::size_t i = 0; i < path_segments.size(); ++i) {
    const auto& seg = route.segments[i];
    // A parameter segment accepts any non-empty text; a literal segment must match exactly, letter
    // case included.
    if (seg.is_param ? path_segments[i].empty() : seg.text != path_segments[i]) return false;
  }
  // Parameters are written only after the whole route has matched, so a partial match leaves the
  // map untouched.
  if (params) {
    for (std::size_t i = 0; i < path_segments.size(); ++i) {
      if (route.segments[i].is_param) (*params)[route.segments[i].text] = path_segments[i];
    }
  }
  return true;
}

std::string ServiceApp::allowed_methods(const std::string& path) const {
  std::vector<std::string> segments;
  if (!split_path(path, segments)) return {};
  // The std::set sorts and removes duplicates; GET and POST routes on one path give "GET, HEAD,
  // OPTIONS, POST".
  std::set<std::string> allowed;
  for (const auto& route : routes_) {
    if (!match(route, segments, nullptr)) continue;
    for (const auto& m : route.methods) {
      allowed.insert(m);
      // A GET route implies HEAD, because dispatch serves HEAD through it.
      if (m == "GET") allowed.insert("HEAD");
    }
    // OPTIONS is listed for every matched path, because dispatch answers it itself when no route
    // takes it.
    allowed.insert("OPTIONS");
  }
  return join_allow(allowed);
}

Reply ServiceApp::dispatch(const httplib::Request& req) const {
  std::vector<std::string> segments;
  if (!split_path(req.path, segments)) return generic_page(404);
  // HEAD is served by the GET route; the transport drops the body.
  const std::string method = req.method == "HEAD" ? "GET" : req.method;

  bool path_known = false;
  for (const auto& route : routes_) {
    std::map<std::string, std::string> params;
    if (!match(route, segments, &params)) continue;
    path_known = true;
    // The first route that takes the method wins, and later routes for the same path are not
    // tried.
    if (takes(route.methods, method)) return route.handler(Request{req, std::move(params)});
  }
  if (!path_known) return generic_page(404);

  // An OPTIONS request reaches this line only when no matching route lists OPTIONS itself.
  Reply reply = method == "OPTIONS" ? empty_reply(200) : generic_page(405);
  reply.headers.emplace_back("Allow", allowed_methods(req.path));
  return reply;
}

Reply ServiceApp::handle(const httplib::Request& req) const {
  // A failure that the endpoint does not catch itself: the generic page, and
  // the connection serves the next request as before.
  try {
    return dispatch(req);
  } catch (...) {
    return generic_page(500);
  }
}

}  // namespace kirna::service
