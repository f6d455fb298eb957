/*
 * Keeps the process's one hook in an atomic shared pointer and forwards service log and history
 * calls to it, skipping them while it is empty; the console hook writes timestamped lines under
 * its own lock.
 */
#include "service/window_hook.h"

#include <atomic>

#include <QTime>

namespace kirna::service {

namespace {
std::atomic<std::shared_ptr<WindowHook>> g_hook;
}  // namespace

std::shared_ptr<WindowHook> gui_instance() { return g_hook.load(); }

void set_gui_instance(std::shared_ptr<WindowHook> hook) { g_hook.store(std::move(hook)); }

void hook_log(const std::string& message) {
  // The local copy keeps the hook alive for the whole call, even if another thread replaces it
  // meanwhile.
  if (auto hook = gui_instance()) hook->log(message);
}

void hook_add_history(const std::string& time, const std::string& type, const std::string& printer,
                      const std::string& info, const std::optional<nlohmann::json>& raw_data) {
  if (auto hook = gui_instance()) hook->add_history(time, type, printer, info, raw_data);
}

std::string time_of_day() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString(); }

ConsoleHook::ConsoleHook(std::ostream& out) : out_(out) {}

void ConsoleHook::log(const std::string& message) {
  // The line is built before locking, so the lock covers only the write.
  std::string line = "[" + time_of_day() + "] " + message + "\n";
  std::lock_guard lock(mutex_);
  out_ << line << std::flush;
}

}  // namespace kirna::service
