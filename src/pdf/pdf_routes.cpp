/*
 * Builds the SumatraPDF candidate list, then registers POST /print-pdf, which hands each request
 * to the endpoint with its default engines.
 */
#include "pdf/pdf_routes.h"

#include "pdf/print_pdf_endpoint.h"
#include "pdf/sumatra.h"

namespace kirna::pdf {

void add_pdf_routes(service::ServiceApp& app) {
  init_sumatra_kandidat();
  app.add_route({"POST"}, "/print-pdf", [](const service::Request& req) { return print_pdf_endpoint(req); });
}

}  // namespace kirna::pdf
