#include "service/instance_probe.h"

#include <cstddef>

#include <httplib.h>

#include "service/client_deadline.h"
#include "text/field.h"
#include "text/json_reader.h"

namespace kirna::service {

namespace {

// A /health answer is a few dozen bytes; anything past this is no agent.
constexpr std::size_t kMaxHealthBody = 64 * 1024;

struct Answer {
  int status = 0;
  std::string body;
};

enum class Read { status_only, whole_body };

// One request to 127.0.0.1:<port>, ended after `limit`. Nothing when no
// status line arrived in time; with Read::whole_body also nothing when the
// body did not arrive whole or passes kMaxHealthBody.
std::optional<Answer> ask(int port, const std::string& method, const std::string& path, Read read,
                          std::chrono::milliseconds limit) {
  httplib::Client client("127.0.0.1", port);
  limit_each_call(client, limit);
  client.set_keep_alive(false);

  std::optional<Answer> answer;
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.response_handler = [&](const httplib::Response& res) {
    answer = Answer{res.status, {}};
    return read == Read::whole_body;  // false ends the exchange once the status is known
  };
  req.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
    if (!answer || answer->body.size() + length > kMaxHealthBody) return false;
    answer->body.append(data, length);
    return true;
  };

  httplib::Result result = [&] {
    ClientDeadline deadline(client, limit);
    return client.send(req);
  }();
  if (read == Read::whole_body && !result) return std::nullopt;
  // httplib skips the handler for a 204, which has no body to decide on.
  if (!answer && result) answer = Answer{result->status, {}};
  return answer;
}

}  // namespace

std::optional<std::string> agent_version(std::string_view health_body) {
  const auto json = text::read_json(health_body);
  if (!json || !json->is_object()) return std::nullopt;
  const text::Json* ok = text::member(*json, "ok");
  if (!ok || text::is_empty(*ok)) return std::nullopt;
  const text::Json* version = text::member(*json, "version");
  if (!version || version->is_null()) return std::string();
  return text::field_text(*version);
}

RunningAgent probe_running_agent(std::int64_t port, std::chrono::milliseconds limit) {
  RunningAgent agent;
  if (port < 1 || port > 65535) return agent;
  const int p = static_cast<int>(port);

  const auto health = ask(p, "GET", "/health", Read::whole_body, limit);
  if (!health || health->status >= 400) return agent;
  auto version = agent_version(health->body);
  if (!version) return agent;
  agent.answered = true;
  agent.version = std::move(*version);

  const auto shown = ask(p, "POST", "/tampilkan", Read::status_only, limit);
  agent.shown = shown && shown->status < 400;
  return agent;
}

std::string already_running_text(const std::string& version, std::int64_t port) {
  const std::string which = version.empty() ? "versi lama" : "versi " + version;
  return "Print Agent " + which + " masih berjalan di port " + std::to_string(port) +
         ".\n\nTutup dulu agent lama itu (klik kanan ikonnya / tombol X), lalu buka lagi agent ini.";
}

}  // namespace kirna::service
