// The agent with its window: the single-instance check, then the window and
// its event loop, which ends only with the process.
#pragma once

#include "service/service_app.h"

namespace kirna::shell {

// Runs the desktop agent on `app`'s routes. Returns the process's exit code
// (0 when another agent already serves the port); a confirmed exit from the
// tray menu ends the process inside and never returns.
int run_desktop(const service::ServiceApp& app, int& argc, char** argv);

}  // namespace kirna::shell
