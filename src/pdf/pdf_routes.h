// The PDF note routes of the agent's HTTP application.
#pragma once

#include "service/service_app.h"

namespace kirna::pdf {

// POST /print-pdf. Also fixes SUMATRA_KANDIDAT, so call it at start-up.
void add_pdf_routes(service::ServiceApp& app);

}  // namespace kirna::pdf
