// The HTTP transport of a ServiceApp on cpp-httplib: every method goes
// through the app's own routing; every response gets the cross-origin
// headers; every connection is served on its own thread.
//
// Thread-safety: bind/serve/stop may be called from different threads (serve
// usually runs on a background thread); the app must outlive the server.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <httplib.h>

#include "service/service_app.h"

namespace kirna::service {

// httplib::Server listens with a backlog of only 5 connections; this gives
// access to its socket so the backlog can be widened after binding.
class ListeningServer : public httplib::Server {
 public:
  socket_t listening_socket() const { return svr_sock_; }
};

class HttpServer {
 public:
  explicit HttpServer(const ServiceApp& app);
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

 private:
  void raise_backlog();

  ListeningServer server_;
  std::intptr_t listen_socket_ = -1;  // set by the socket-options callback
  bool bound_ = false;
  std::atomic<bool> serving_{false};
  std::atomic<bool> stopped_{false};
};

// `run_server`: binds 0.0.0.0:port and serves until the process ends or
// stop() is called. False (at once) when the port cannot be bound.
bool run_server(HttpServer& server, std::int64_t port);

}  // namespace kirna::service
