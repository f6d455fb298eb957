// The raw-printing endpoints of the web application: /printers and
// /print-bytes (legacy envelope).
#pragma once

#include "service/service_app.h"

namespace kirna::service {

// GET /printers: {"printers": [names in the spooler's order]}; an empty list
// without a spooler or when the enumeration fails. Never fails.
Reply get_printers(const Request& req);

// POST /print-bytes: prints client-made bytes (Base64 in `bytes_b64` or
// `raw`) on `printer_name` or the receipt printer, under _PRINT_LOCK; then a
// history entry and a log line through the window hook.
Reply print_bytes_endpoint(const Request& req);

}  // namespace kirna::service
