// The print jobs API of restaurant devices (token routes, API envelope):
// GET /status and /, POST /print, POST /drawer, GET /jobs and /jobs/<job_id>.
//
// Thread-safety: every handler may run on many request threads at once; the
// shared state is JOBS (its own mutex), _PRINT_LOCK around spooling, CFG and
// the restaurant table (read only).
#pragma once

#include <string>

#include "service/service_app.h"

namespace kirna::service {

// The platform this build runs on, as /status reports it.
std::string platform_name();

Reply ps_status(const Request& req);
Reply ps_print(const Request& req);
Reply ps_drawer(const Request& req);
// /jobs (with `limit`) or /jobs/<job_id>.
Reply ps_jobs(const Request& req);

}  // namespace kirna::service
