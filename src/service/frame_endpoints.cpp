/*
 * Answers the frame's /health and /tampilkan endpoints with API-envelope replies. Only loopback
 * callers may trigger the window hook.
 */
#include "service/frame_endpoints.h"

#include "service/envelopes.h"
#include "service/window_hook.h"
#include "settings/config.h"

namespace kirna::service {

Reply ps_health(const Request&) {
  return api_ok({{"app", settings::APP_NAME}, {"version", settings::APP_VERSION}});
}

Reply tampilkan_jendela(const Request& req) {
  const std::string& caller = req.http.remote_addr;
  // Only these two exact address texts pass.
  if (caller != "127.0.0.1" && caller != "::1") return json_reply(403, {{"ok", false}});
  // With no hook set, the caller still gets {"ok": true}.
  if (auto hook = gui_instance()) hook->tampilkan();
  return api_ok();
}

}  // namespace kirna::service
