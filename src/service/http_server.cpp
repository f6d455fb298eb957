#include "service/http_server.h"

#include <thread>

#include "platform/listen_socket.h"
#include "service/body_budget.h"
#include "service/bounded_body.h"
#include "service/cors.h"
#include "service/request_intake.h"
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

HttpServer::HttpServer(const ServiceApp& app, const ConnectionLimits& limits)
    : app_(app), server_(limits), body_budget_(limits.max_buffered_body_bytes) {
  server_.new_task_queue = [this] {
    return new ThreadPerConnectionQueue(
        server_.max_threads(), [this](std::function<void()> serve) { return server_.admit(std::move(serve)); });
  };
  server_.set_socket_options([this](socket_t sock) {
    listen_socket_ = static_cast<std::intptr_t>(sock);
    platform::set_exclusive_listen_options(sock);
  });
  // Clients such as POS browsers keep connections open; serve many requests
  // per connection like common web servers do.
  server_.set_keep_alive_max_count(1000);
  server_.set_tcp_nodelay(true);

  // httplib routes by method; one catch-all per method hands every request to
  // the app, which tells a 404 from a 405 itself. Methods with a body read it
  // through a content reader, so that this class bounds it (and the transport
  // has set a multipart type aside by then, see request_intake.h). The
  // pattern also matches a path with a line break (decoded from %0A).
  const std::string any_path = "[\\s\\S]*";
  auto handle = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res, nullptr); };
  auto handle_body = [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) { answer_with_body(req, res, reader); };
  server_.Get(any_path, handle);  // and HEAD
  server_.Post(any_path, handle_body);
  server_.Put(any_path, handle_body);
  server_.Patch(any_path, handle_body);
  server_.Delete(any_path, handle_body);
  server_.Options(any_path, handle);
  server_.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return answer_before_body(req, res); });
  // A client that waits for 100 Continue is refused before it sends a body
  // the server would not read.
  server_.set_expect_100_continue_handler([](const httplib::Request&, httplib::Response& res) {
    ServedConnection* conn = ListeningServer::current_connection();
    if (conn && conn->intake.refusal != 0) {
      write_reply(generic_page(conn->intake.refusal), res);
      conn->close_after_reply = true;
      return conn->intake.refusal;
    }
    return 100;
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
  server_.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    _cors_private_network(req, res);
    const ServedConnection* conn = ListeningServer::current_connection();
    if (conn && conn->close_after_reply) {
      res.headers.erase("Keep-Alive");
      res.headers.erase("Connection");
      res.set_header("Connection", "close");
    }
  });
}

httplib::Server::HandlerResponse HttpServer::answer_before_body(const httplib::Request& req,
                                                                httplib::Response& res) {
  constexpr auto handled = httplib::Server::HandlerResponse::Handled;
  ServedConnection* conn = ListeningServer::current_connection();
  if (!conn) return httplib::Server::HandlerResponse::Unhandled;
  if (conn->refused) {
    // Every connection is busy inside a handler (prints waiting at the
    // spooler): the client should try again shortly.
    Reply busy = generic_page(503);
    busy.headers.emplace_back("Retry-After", "1");
    write_reply(busy, res);
    conn->close_after_reply = true;
    return handled;
  }
  if (conn->intake.refusal != 0) {
    write_reply(generic_page(conn->intake.refusal), res);
    conn->close_after_reply = true;
    return handled;
  }
  // A request that announces no body (no Content-Length, no chunked
  // transfer) has an empty one; httplib would refuse such a POST with 400,
  // so it is answered here, before httplib looks for a body. This also
  // covers the methods httplib has no registration for (TRACE, ...).
  if (!announces_body(req)) {
    answer(req, res, nullptr);
    return handled;
  }
  // A body on a method that takes none (GET, OPTIONS, ...) is not read:
  // the request is answered and the connection closed, so that the body is
  // never taken for the next request.
  if (!reads_body(req)) {
    conn->close_after_reply = true;
    answer(req, res, nullptr);
    return handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void HttpServer::answer_with_body(const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
  BoundedBody body(server_.limits().max_body_bytes, body_budget_);
  // A stated length (of a body sent as it is) is made room for at once, so a
  // body the budget cannot hold now is refused before it is read.
  int refusal = 0;
  if (!req.has_header("Content-Encoding") && req.has_header("Content-Length")) {
    refusal = body.reserve(static_cast<std::size_t>(req.get_header_value<std::uint64_t>("Content-Length")));
  }
  // A coded body is counted as it is inflated, so a small gzip body that
  // would inflate to gigabytes is stopped at the limit.
  const bool read = refusal == 0 && reader([&](const char* data, std::size_t size) {
    refusal = body.append(data, size);
    return refusal == 0;
  });
  if (!read) {
    if (ServedConnection* conn = ListeningServer::current_connection()) conn->close_after_reply = true;
    // Otherwise httplib has set 400 (a malformed chunk or coding, a read
    // that timed out) or another error status.
    if (refusal == 0) refusal = res.status >= 400 ? res.status : 400;
    Reply reply = generic_page(refusal);
    if (refusal == 503) reply.headers.emplace_back("Retry-After", "1");
    write_reply(reply, res);
    return;
  }
  answer(req, res, &body.text());
}

void HttpServer::answer(const httplib::Request& req, httplib::Response& res, std::string* body) {
  ServedConnection* conn = ListeningServer::current_connection();
  if (conn && !server_.enter_handler(*conn)) {
    // Cut off to make room for another connection; nobody reads this.
    write_reply(generic_page(503), res);
    conn->close_after_reply = true;
    return;
  }
  const bool restore = conn && conn->intake.held_content_type;
  if (body || restore) {
    httplib::Request seen = req;
    if (body) seen.body = std::move(*body);
    if (restore) restore_request(seen, conn->intake);
    write_reply(app_.handle(seen), res);
  } else {
    write_reply(app_.handle(req), res);
  }
  if (conn) server_.leave_handler(*conn);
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
  // Idle keep-alive connections would hold the stop back until they time out.
  server_.close_waiting_connections();
}

bool run_server(HttpServer& server, std::int64_t port) {
  if (!server.bind("0.0.0.0", port)) return false;
  return server.serve();
}

std::string port_unavailable_text(std::int64_t port) {
  return "❌ Port " + std::to_string(port) + " tidak bisa dipakai: layanan HTTP tidak berjalan.";
}

}  // namespace kirna::service
