#include "platform/spooler.h"

#include <mutex>
#include <string>

namespace kirna::platform {

namespace {
// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
// "literal" + std::string&& when inlined.
std::string failure_text(long code, const std::string& function, const std::string& message) {
  std::string text = "(";
  text += std::to_string(code);
  text += ", '";
  text += function;
  text += "', '";
  text += message;
  text += "')";
  return text;
}
}  // namespace

SpoolerError::SpoolerError(long code, std::string function, std::string message)
    : std::runtime_error(failure_text(code, function, message)),
      code_(code),
      function_(std::move(function)),
      message_(std::move(message)) {}

namespace {
std::mutex g_mutex;
std::unique_ptr<Spooler> g_spooler;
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
