// Serves a ServiceApp in-process on a free loopback port for tests that talk
// to it with a real HTTP client; stops and joins on destruction.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "service/connection_limits.h"
#include "service/http_server.h"
#include "service/service_app.h"

namespace kirna::testing {

class ServedApp {
 public:
  explicit ServedApp(const service::ServiceApp& app, const service::ConnectionLimits& limits = {})
      : server_(app, limits) {
    port_ = server_.bind_any_port("127.0.0.1");
    if (port_ > 0) serving_ = std::thread([this] { server_.serve(); });
  }
  ~ServedApp() {
    server_.stop();
    if (serving_.joinable()) serving_.join();
  }

  int port() const { return port_; }
  const service::HttpServer& server() const { return server_; }
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(30, 0);
    return c;
  }

 private:
  service::HttpServer server_;
  int port_ = -1;
  std::thread serving_;
};

}  // namespace kirna::testing
