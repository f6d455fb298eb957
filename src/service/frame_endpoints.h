// The frame's own endpoints: /health and /tampilkan.
#pragma once

#include "service/service_app.h"

namespace kirna::service {

// GET /health: {"ok": true, "app": APP_NAME, "version": APP_VERSION}.
Reply ps_health(const Request& req);

// POST /tampilkan, loopback callers only: asks the window hook to show the
// window without waiting; 403 {"ok": false} for any other caller.
Reply tampilkan_jendela(const Request& req);

}  // namespace kirna::service
