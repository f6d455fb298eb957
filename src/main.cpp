// Entry point of the Kirna Print Agent.
#include <iostream>
#include <string>

#include "service/agent_routes.h"
#include "service/headless_agent.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "settings/startup.h"

int main(int argc, char** argv) {
  using namespace kirna::settings;
  namespace service = kirna::service;

  startup(argc > 0 ? argv[0] : nullptr);

  // The HTTP application with all its routes, not yet listening.
  service::ServiceApp app;
  service::add_agent_routes(app);

  // The window arrives with the desktop shell; until then every start runs
  // headless (service::wants_headless tells the two apart).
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
