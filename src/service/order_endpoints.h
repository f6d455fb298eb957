// The order-document endpoints of the web application (no token, legacy
// envelope): POST /print-raw lays out a sale as a receipt or an invoice,
// POST /print-surat-jalan a stock transfer as a delivery note. Both enter the
// print in the history and the log before laying it out, so a failed job is
// still there to reprint, and spool without _PRINT_LOCK.
//
// Thread-safety: both handlers may run on many request threads at once; they
// keep nothing between requests.
#pragma once

#include "service/service_app.h"

namespace kirna::service {

Reply print_endpoint(const Request& req);
Reply print_surat_jalan_endpoint(const Request& req);

}  // namespace kirna::service
