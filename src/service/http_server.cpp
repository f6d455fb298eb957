#include "service/http_server.h"

#include <thread>

#include "platform/listen_socket.h"
#include "service/cors.h"
#include "service/thread_per_connection_queue.h"

namespace kirna::service {

namespace {

void write_reply(const Reply& reply, httplib::Response& res) {
  res.status = reply.status;
  if (!reply.body.empty() || !reply.content_type.empty()) {
    res.set_content(reply.body, reply.content_type.empty() ? "text/plain" : reply.content_type);
  }
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
}

}  // namespace

HttpServer::HttpServer(const ServiceApp& app) {
  server_.new_task_queue = [] { return new ThreadPerConnectionQueue; };
  server_.set_socket_options([this](socket_t sock) {
    listen_socket_ = static_cast<std::intptr_t>(sock);
    platform::set_exclusive_listen_options(sock);
  });
  // Clients such as POS browsers keep connections open; serve many requests
  // per connection like common web servers do.
  server_.set_keep_alive_max_count(1000);
  server_.set_tcp_nodelay(true);

  // httplib routes by method; one catch-all per method hands every request to
  // the app, which tells a 404 from a 405 itself.
  auto handle = [&app](const httplib::Request& req, httplib::Response& res) { write_reply(app.handle(req), res); };
  server_.Get(".*", handle);  // and HEAD
  server_.Post(".*", handle);
  server_.Put(".*", handle);
  server_.Patch(".*", handle);
  server_.Delete(".*", handle);
  server_.Options(".*", handle);
  // A request that announces no body (no Content-Length, no chunked
  // transfer) has an empty one; httplib would refuse such a POST with 400,
  // so it is answered here, before httplib looks for a body. This also
  // covers the methods httplib has no registration for (TRACE, ...).
  server_.set_pre_routing_handler([&app](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    write_reply(app.handle(req), res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // Errors that httplib answers itself (a malformed request, a body too
  // large) get the generic page too.
  server_.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        write_reply(generic_page(res.status), res);
        return httplib::Server::HandlerResponse::Handled;
      }));
  server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    write_reply(generic_page(500), res);
  });
  server_.set_post_routing_handler(_cors_private_network);
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::bind(const std::string& host, std::int64_t port) {
  if (port < 1 || port > 65535) return false;
  bound_ = server_.bind_to_port(host, static_cast<int>(port));
  if (bound_) raise_backlog();
  return bound_;
}

int HttpServer::bind_any_port(const std::string& host) {
  const int port = server_.bind_to_any_port(host);
  bound_ = port > 0;
  if (bound_) platform::widen_listen_backlog(server_.listening_socket());
  if (bound_) raise_backlog();
  return bound_ ? port : -1;
}

void HttpServer::raise_backlog() {
  if (listen_socket_ != -1) platform::raise_listen_backlog(listen_socket_);
}

bool HttpServer::serve() {
  if (!bound_) return false;
  serving_.store(true);
  const bool served = !stopped_.load() && server_.listen_after_bind();
  serving_.store(false);
  return served;
}

void HttpServer::stop() {
  stopped_.store(true);
  // httplib ignores a stop that comes before its accept loop runs; wait for
  // the loop when serve() has already begun, so the stop is not lost.
  while (serving_.load() && !server_.is_running()) std::this_thread::yield();
  server_.stop();
}

bool run_server(HttpServer& server, std::int64_t port) {
  if (!server.bind("0.0.0.0", port)) return false;
  return server.serve();
}

}  // namespace kirna::service
