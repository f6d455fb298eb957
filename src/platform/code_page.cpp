/*
 * Holds the process-wide code page behind a mutex and builds the platform's choice on first
 * request. set_system_code_page(nullptr) brings back that lazy choice.
 */
#include <mutex>

#include "platform/code_page.h"

namespace kirna::platform {

namespace {
std::mutex g_mutex;
std::shared_ptr<const CodePage> g_code_page;
}  // namespace

std::shared_ptr<const CodePage> system_code_page() {
  std::lock_guard lock(g_mutex);
  if (!g_code_page) g_code_page = make_system_code_page();
  return g_code_page;
}

void set_system_code_page(std::shared_ptr<const CodePage> code_page) {
  std::lock_guard lock(g_mutex);
  g_code_page = std::move(code_page);
}

}  // namespace kirna::platform
