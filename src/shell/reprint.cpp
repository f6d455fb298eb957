// The REPRINT button beside the print history.
#include <QPushButton>

#include "shell/agent_app.h"

namespace kirna::shell {

QPushButton* AgentApp::build_reprint_button() { return nullptr; }

}  // namespace kirna::shell
