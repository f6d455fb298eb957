/*
 * Builds SpoolerError's text and keeps the process-wide spooler, chosen from the environment on
 * first use unless set_spooler ran first.
 */
#include "platform/spooler.h"

#include <mutex>
#include <string>

#include "platform/failure_text.h"

namespace kirna::platform {

SpoolerError::SpoolerError(long code, std::string function, std::string message)
    : std::runtime_error(failure_text(code, function, message)),
      code_(code),
      function_(std::move(function)),
      message_(std::move(message)) {}

namespace {
std::mutex g_mutex;
std::unique_ptr<Spooler> g_spooler;
// Separate from g_spooler so a null spooler stays chosen instead of being looked up on every call.
bool g_chosen = false;
}  // namespace

Spooler* spooler() {
  std::lock_guard lock(g_mutex);
  if (!g_chosen) {
    g_spooler = make_spooler_from_env();
    g_chosen = true;
  }
  return g_spooler.get();
}

void set_spooler(std::unique_ptr<Spooler> s) {
  std::lock_guard lock(g_mutex);
  g_spooler = std::move(s);
  g_chosen = true;
}

}  // namespace kirna::platform
