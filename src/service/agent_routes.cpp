#include "service/agent_routes.h"

#include "service/frame_endpoints.h"
#include "service/jobs_api.h"
#include "service/order_endpoints.h"
#include "service/raw_printing_endpoints.h"

namespace kirna::service {

// One line per route, in registration order. Endpoint files provide the
// handlers; a route listed without a handler here answers 404 until its
// endpoint is added. POST /print-pdf lives in pdf/ (add_pdf_routes), which
// builds on this folder.
void add_agent_routes(ServiceApp& app) {
  app.add_route({"GET"}, "/printers", get_printers);
  app.add_route({"POST"}, "/print-bytes", print_bytes_endpoint);
  app.add_route({"GET", "OPTIONS"}, "/status", ps_status, Guard::token);
  app.add_route({"GET", "OPTIONS"}, "/", ps_status, Guard::token);
  app.add_route({"GET"}, "/health", ps_health);
  app.add_route({"POST"}, "/tampilkan", tampilkan_jendela);
  app.add_route({"POST", "OPTIONS"}, "/print", ps_print, Guard::token);
  app.add_route({"POST", "OPTIONS"}, "/drawer", ps_drawer, Guard::token);
  app.add_route({"GET", "OPTIONS"}, "/jobs", ps_jobs, Guard::token);
  app.add_route({"GET", "OPTIONS"}, "/jobs/<job_id>", ps_jobs, Guard::token);
  app.add_route({"POST"}, "/print-raw", print_endpoint);
  app.add_route({"POST"}, "/print-surat-jalan", print_surat_jalan_endpoint);
}

}  // namespace kirna::service
