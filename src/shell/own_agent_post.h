// Posting to the agent's own HTTP endpoints from the window (sample print,
// reprint): the request runs on a background thread, so the GUI thread never
// waits for a request that needs the GUI thread itself (the endpoint logs
// through the window hook); its outcome comes back as a call queued on the
// GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <nlohmann/json.hpp>

namespace kirna::shell {

struct OwnAgentPost {
  std::int64_t port = 0;  // the PORT setting at the moment of the click
  std::string path;       // e.g. "/print-raw"
  nlohmann::json body;    // sent as application/json
};

// Sends `post` to http://127.0.0.1:<port><path> on a background thread with
// no time limit of its own. On the GUI thread, while `context` lives:
// `on_answer(status)` for any answer, `on_failure(text)` when no answer came
// (the text says why, e.g. no connection).
void post_to_own_agent(QObject* context, OwnAgentPost post, std::function<void(int status)> on_answer,
                       std::function<void(const std::string& failure)> on_failure);

}  // namespace kirna::shell
