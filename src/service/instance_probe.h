// The single-instance check's conversation with an agent that may already
// serve the port: is it an agent, which version, and will it show its window.
// The warning box itself belongs to the window code.
//
// Pure apart from the loopback HTTP requests; thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kirna::service {

struct RunningAgent {
  bool answered = false;  // an agent answered GET /health on the port (status < 400, JSON object, "ok" not Empty)
  bool shown = false;     // and POST /tampilkan answered with a status < 400 within the limit
  std::string version;    // its "version" member as text, "" when absent
};

// Asks 127.0.0.1:<port> over plain HTTP: GET /health, and when an agent
// answers, POST /tampilkan. Each request ends after `limit` whatever the peer
// does (connect, a silent peer, one that trickles). A port outside 1..65535
// gives {} without a request.
RunningAgent probe_running_agent(std::int64_t port, std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

// The warning shown when the running agent did not show its window.
std::string already_running_text(const std::string& version, std::int64_t port);

// Reads a /health body: nothing unless it is a JSON object whose "ok" is not
// Empty; otherwise the "version" member as the warning names it: a string as
// it is, "" for absent or null, any other value as field text ("2", "1.5",
// "True", compact JSON for arrays and objects).
std::optional<std::string> agent_version(std::string_view health_body);

}  // namespace kirna::service
