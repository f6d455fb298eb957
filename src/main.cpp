// Entry point of the Kirna Print Agent.
#include <iostream>
#include <string>

#include "pdf/pdf_routes.h"
#include "service/agent_routes.h"
#include "service/headless_agent.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "settings/startup.h"
#include "shell/desktop_agent.h"

namespace {

// `--headless`, or no display: the service alone, log lines on standard
// output, serving until SIGINT or SIGTERM.
int run_headless(const kirna::service::ServiceApp& app) {
  using namespace kirna::settings;
  namespace service = kirna::service;

  service::HeadlessAgent agent(app, std::cout);
  if (!agent.start(CFG.get(&Settings::PORT))) return service::kExitPortUnavailable;

  service::hook_log("🚀 Agent Started.");
  service::hook_log(std::string("ℹ️ ") + APP_NAME + " " + APP_VERSION + " · port " +
                    std::to_string(CFG.get(&Settings::PORT)) + " · mode " + CFG.get(&Settings::MODE));
  const std::string printers_error = printers_file_error();
  if (!printers_error.empty()) {
    service::hook_log("⚠️ " + printers_error + " — perbaiki/hapus berkasnya lalu Reload.");
  }
  agent.run_until_signalled();
}

}  // namespace

int main(int argc, char** argv) {
  kirna::settings::startup(argc > 0 ? argv[0] : nullptr);

  // The HTTP application with all its routes, not yet listening.
  kirna::service::ServiceApp app;
  kirna::service::add_agent_routes(app);
  kirna::pdf::add_pdf_routes(app);

  if (kirna::service::wants_headless(argc, argv)) return run_headless(app);
  return kirna::shell::run_desktop(app, argc, argv);
}
