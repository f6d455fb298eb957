// The lower part of the Resto tab: the restaurant printer table with its
// editor, and the API token row.
#include <QBoxLayout>

#include "shell/agent_app.h"

namespace kirna::shell {

void AgentApp::build_resto_panel(QVBoxLayout&) {}
void AgentApp::isi_tree_resto() {}
void AgentApp::show_token() {}

}  // namespace kirna::shell
