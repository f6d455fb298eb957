/*
 * Runs one JSON POST to the agent's loopback HTTP server on a detached thread and hands the
 * outcome back to the GUI thread. The thread checks the port, posts through an httplib client, and
 * ends with either a status or a failure text. Exactly one of the two callbacks is then queued
 * onto the application object, behind a QPointer guard on `context`.
 */
#include "shell/own_agent_post.h"

#include <thread>

#include <QCoreApplication>
#include <QPointer>
#include <httplib.h>

namespace kirna::shell {

namespace {

// "No time limit of its own": long enough for any spooler wait.
constexpr int kReadLimitSeconds = 24 * 60 * 60;

// Queued onto the application object, the call runs in its event loop on a later pass, never
// inside the posting thread.
void on_gui_thread(QObject* context, std::function<void()> call) {
  // qApp outlives every window; the guard drops the call when `context` is gone.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard = QPointer<QObject>(context), call = std::move(call)] {
        if (guard) call();
      },
      Qt::QueuedConnection);
}

}  // namespace

void post_to_own_agent(QObject* context, OwnAgentPost post, std::function<void(int)> on_answer,
                       std::function<void(const std::string&)> on_failure) {
  std::thread([context, post = std::move(post), on_answer = std::move(on_answer),
               on_failure = std::move(on_failure)] {
    std::string failure;
    int status = 0;
    // Checked before the int cast: port 70000 gives a failure text and no connection attempt.
    if (post.port < 1 || post.port > 65535) {
      failure = "Port " + std::to_string(post.port) + " bukan port TCP yang sah";
    } else {
      httplib::Client client("127.0.0.1", static_cast<int>(post.port));
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(kReadLimitSeconds, 0);
      client.set_write_timeout(kReadLimitSeconds, 0);
      // Compact dump; invalid UTF-8 in the body becomes U+FFFD instead of throwing on this thread.
      const auto result = client.Post(post.path, post.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
      if (result) {
        status = result->status;
      } else {
        failure = "http://127.0.0.1:" + std::to_string(post.port) + post.path + ": " +
                  httplib::to_string(result.error());
      }
    }
    if (failure.empty()) {
      on_gui_thread(context, [on_answer, status] { on_answer(status); });
    } else {
      on_gui_thread(context, [on_failure, failure] { on_failure(failure); });
    }
  }).detach();
}

}  // namespace kirna::shell
