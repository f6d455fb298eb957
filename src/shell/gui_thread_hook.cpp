#include "shell/gui_thread_hook.h"

#include <future>
#include <memory>

#include <QThread>

#include "shell/agent_app.h"

namespace kirna::shell {

GuiThreadHook::GuiThreadHook(AgentApp& app) : app_(&app), context_(new QObject) {}

GuiThreadHook::~GuiThreadHook() { detach(); }

void GuiThreadHook::detach() {
  std::lock_guard lock(mutex_);
  app_ = nullptr;
  // Deleting the carrier drops its queued calls unrun; each dropped call
  // breaks its promise, which releases the thread waiting for it.
  delete context_;
  context_ = nullptr;
}

void GuiThreadHook::run_and_wait(std::function<void(AgentApp&)> call) {
  std::future<void> done;
  AgentApp* direct = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!app_) return;
    if (QThread::currentThread() == context_->thread()) {
      // Already on the GUI thread: a queued call to ourselves would wait
      // forever. Only this thread detaches, so app_ stays valid unlocked.
      direct = app_;
    } else {
      auto promise = std::make_shared<std::promise<void>>();
      done = promise->get_future();
      AgentApp* app = app_;
      QMetaObject::invokeMethod(
          context_,
          [app, call, promise] {
            try {
              call(*app);
            } catch (...) {
              // A failing log line must not take the event loop down; the
              // caller is released all the same.
            }
            promise->set_value();
          },
          Qt::QueuedConnection);
    }
  }
  if (direct) {
    call(*direct);
    return;
  }
  try {
    done.get();
  } catch (const std::future_error&) {
    // The window went away before the call ran.
  }
}

void GuiThreadHook::log(const std::string& message) {
  run_and_wait([message](AgentApp& app) { app.log(message); });
}

void GuiThreadHook::add_history(const std::string& time, const std::string& type, const std::string& printer,
                                const std::string& info, const std::optional<nlohmann::json>& raw_data) {
  run_and_wait([=](AgentApp& app) { app.add_history(time, type, printer, info, raw_data); });
}

void GuiThreadHook::tampilkan() {
  std::lock_guard lock(mutex_);
  if (!app_) return;
  AgentApp* app = app_;
  QMetaObject::invokeMethod(context_, [app] { app->tampilkan(); }, Qt::QueuedConnection);
}

}  // namespace kirna::shell
