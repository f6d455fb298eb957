// An in-process agent for endpoint tests: the real route table on a free
// loopback port, a real HTTP client, a fake spooler, a recording window hook
// and a known printer set-up:
//   kasir   -> "Kasir-Q"   (42 columns)   settings PrinterStruk
//   invoice -> "Invoice-Q" (80 columns)   settings PrinterInvoice
//   dapur   -> "Dapur-Q"   (32 columns)   restaurant row
//   bar     -> "Bar-Q"     disabled       restaurant row
// The fake spooler knows those four queues and "Lain-Q"; any other name
// fails at OpenPrinter with 1801.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service/agent_routes.h"
#include "service/http_server.h"
#include "service/job_registry.h"
#include "service/service_app.h"
#include "service/spool_raw.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "support/fake_spooler.h"

namespace kirna::testing {

inline constexpr const char* kToken = "rahasia-uji-123";

class RecordingHook : public service::WindowHook {
 public:
  struct History {
    std::string type, printer, info;
    std::optional<nlohmann::json> raw_data;
  };
  void log(const std::string& message) override {
    // Log lines must come after the spooling, never while holding the lock.
    if (service::_PRINT_LOCK.try_lock()) {
      service::_PRINT_LOCK.unlock();
    } else {
      lock_held_during_log_ = true;
    }
    std::lock_guard lock(mutex_);
    events_.push_back("log " + message);
    logs_.push_back(message);
  }
  void add_history(const std::string&, const std::string& type, const std::string& printer,
                   const std::string& info, const std::optional<nlohmann::json>& raw_data) override {
    std::lock_guard lock(mutex_);
    events_.push_back("history " + type + " | " + printer + " | " + info);
    history_.push_back({type, printer, info, raw_data});
  }
  void tampilkan() override {}

  bool log_saw_print_lock_held() const { return lock_held_during_log_; }
  std::vector<std::string> logs() const { std::lock_guard lock(mutex_); return logs_; }
  std::vector<History> history() const { std::lock_guard lock(mutex_); return history_; }
  // Log lines and history entries in the order they were made.
  std::vector<std::string> events() const { std::lock_guard lock(mutex_); return events_; }

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> lock_held_during_log_{false};
  std::vector<std::string> logs_;
  std::vector<History> history_;
  std::vector<std::string> events_;
};

// A spooler slow enough to write that two jobs would interleave if the
// print lock did not keep them apart.
class SlowFakeSpooler : public FakeSpooler {
 public:
  void write(platform::PrinterHandle h, std::string_view bytes) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    FakeSpooler::write(h, bytes);
  }
};

// Polls until `done` or about ten seconds have passed.
inline bool poll(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class AgentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Settings s;
    s.API_TOKEN = kToken;
    s.PRINTER_STRUK = "Kasir-Q";
    s.WIDTH_STRUK = 42;
    s.PRINTER_INVOICE = "Invoice-Q";
    s.WIDTH_INVOICE = 80;
    s.CETAK_LOGO = false;
    s.PORT = 7778;
    settings::CFG.replace(s);
    settings::set_resto_printers({{"dapur", "Dapur-Q", 32, true}, {"bar", "Bar-Q", 48, false}});
    service::JOBS.clear();

    auto spooler = std::make_unique<SlowFakeSpooler>();
    spooler->printers = {"Kasir-Q", "Invoice-Q", "Dapur-Q", "Bar-Q", "Lain-Q"};
    spooler_ = spooler.get();
    platform::set_spooler(std::move(spooler));
    hook_ = std::make_shared<RecordingHook>();
    service::set_gui_instance(hook_);

    service::add_agent_routes(app_);
    server_ = std::make_unique<service::HttpServer>(app_);
    port_ = server_->bind_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    serving_ = std::thread([this] { server_->serve(); });
    client_ = make_client();
  }

  void TearDown() override {
    server_->stop();
    serving_.join();
    service::set_gui_instance(nullptr);
    platform::set_spooler(nullptr);
    service::JOBS.clear();
  }

  std::unique_ptr<httplib::Client> make_client(bool with_token = true) const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(30, 0);
    if (with_token) c->set_default_headers({{"Authorization", std::string("Bearer ") + kToken}});
    return c;
  }

  struct Answer {
    int status = 0;
    nlohmann::json body;  // null when the body is not JSON
    std::string text;
  };
  static Answer answer(const httplib::Result& r) {
    Answer a;
    if (!r) {
      a.text = "no reply: " + httplib::to_string(r.error());
      return a;
    }
    a.status = r->status;
    a.text = r->body;
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    if (a.body.is_discarded()) a.body = nullptr;
    return a;
  }
  Answer post(const std::string& path, const nlohmann::json& body, httplib::Client* c = nullptr) const {
    return answer((c ? c : client_.get())->Post(path, body.dump(), "application/json"));
  }
  Answer post_text(const std::string& path, const std::string& body, const std::string& type) const {
    return answer(client_->Post(path, body, type));
  }
  Answer get(const std::string& path, httplib::Client* c = nullptr) const {
    return answer((c ? c : client_.get())->Get(path));
  }

  std::vector<FakeSpooler::Document> documents() const { return spooler_->documents(); }

  service::ServiceApp app_;
  std::unique_ptr<service::HttpServer> server_;
  std::thread serving_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
  SlowFakeSpooler* spooler_ = nullptr;
  std::shared_ptr<RecordingHook> hook_;
};

}  // namespace kirna::testing
