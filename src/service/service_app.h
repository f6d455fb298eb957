// The HTTP application: the route table and the rules the server applies by
// itself (HEAD for GET routes, its own OPTIONS answer, 404/405 pages, the
// token guard, a 500 page for a failure that a handler does not catch).
// It knows nothing of the endpoints; each endpoint file registers its routes
// with add_route. The HTTP transport is in http_server.h.
//
// Thread-safety: routes are added during start-up, before serving; handle()
// is const and may run on many request threads at once.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <httplib.h>

#include "service/reply.h"

namespace kirna::service {

// A request as a handler sees it: the HTTP request and the values of the
// route's <name> segments.
struct Request {
  const httplib::Request& http;
  std::map<std::string, std::string> path_params;
};

using Handler = std::function<Reply(const Request&)>;

enum class Guard {
  none,
  token,  // wrapped by require_token: OPTIONS → 204, a wrong token → 401
};

// Wraps a handler in the token check (used by add_route for Guard::token).
Handler require_token(Handler handler);

class ServiceApp {
 public:
  // `pattern` is a path like "/jobs/<job_id>"; a <name> segment matches one
  // non-empty path segment. Routes are tried in the order they were added.
  void add_route(std::vector<std::string> methods, const std::string& pattern, Handler handler,
                 Guard guard = Guard::none);

  // Answers one request. Never throws.
  Reply handle(const httplib::Request& req) const;

  // The Allow header value for a path ("" when no route matches it).
  std::string allowed_methods(const std::string& path) const;

 private:
  struct Segment {
    std::string text;
    bool is_param = false;
  };
  struct Route {
    std::vector<std::string> methods;
    std::vector<Segment> segments;
    Handler handler;
  };

  static bool match(const Route& route, const std::vector<std::string>& path_segments,
                    std::map<std::string, std::string>* params);
  Reply dispatch(const httplib::Request& req) const;

  std::vector<Route> routes_;
};

}  // namespace kirna::service
