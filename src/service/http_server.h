// The HTTP transport of a ServiceApp on cpp-httplib: every method goes
// through the app's own routing; every response gets the cross-origin
// headers; every connection is served on its own thread, within the bounds
// of ConnectionLimits (see listening_server.h). A body reaches the app as it
// was sent (content codings undone), whatever its content type; one larger
// than the limit is refused with 413 before it is read whole.
//
// Thread-safety: bind/serve/stop may be called from different threads (serve
// usually runs on a background thread); the app must outlive the server.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <httplib.h>

#include "service/body_budget.h"
#include "service/connection_limits.h"
#include "service/listening_server.h"
#include "service/service_app.h"

namespace kirna::service {

class HttpServer {
 public:
  explicit HttpServer(const ServiceApp& app, const ConnectionLimits& limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds host:port. False when the port is outside 1..65535 or cannot be
  // bound (another program holds it); nothing is served then.
  bool bind(const std::string& host, std::int64_t port);
  // Binds a free port chosen by the system (tests); the port, or -1.
  int bind_any_port(const std::string& host);
  // Serves until stop(); returns false when nothing was bound.
  bool serve();
  // Stops accepting and waits for the connections being served. Safe to
  // call while serve() is still starting on another thread.
  void stop();
  bool is_running() const { return server_.is_running(); }
  // Connections being served now (not counting those answered 503).
  std::size_t served_connections() const { return server_.served_connections(); }

 private:
  void raise_backlog();
  void answer(const httplib::Request& req, httplib::Response& res, std::string* body);
  void answer_with_body(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
  httplib::Server::HandlerResponse answer_before_body(const httplib::Request& req, httplib::Response& res);

  const ServiceApp& app_;

  ListeningServer server_;
  BodyBudget body_budget_;
  std::intptr_t listen_socket_ = -1;  // set by the socket-options callback
  bool bound_ = false;
  std::atomic<bool> serving_{false};
  std::atomic<bool> stopped_{false};
};

// `run_server`: binds 0.0.0.0:port and serves until the process ends or
// stop() is called. False (at once) when the port cannot be bound.
bool run_server(HttpServer& server, std::int64_t port);

// The log line of an agent whose port cannot be bound.
std::string port_unavailable_text(std::int64_t port);

}  // namespace kirna::service
