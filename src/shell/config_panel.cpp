// The configuration column "Konfigurasi Printer": mode row, notebook with
// the ERP / POS and Resto tabs, the check box row and the button block.
#include <QBoxLayout>
#include <QCheckBox>

#include "shell/agent_app.h"

namespace kirna::shell {

void AgentApp::build_config_panel(QVBoxLayout& column) {
  // ── The mode row and the notebook go here, filling the free height.
  column.addStretch(1);

  // The check box row: "Auto Start", then "Start Minimized (Tray Mode)" 12
  // pixels further right.
  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(12);
  boxes->addWidget(build_autostart_box());
  boxes->addStretch(1);
  column.addLayout(boxes);

  // ── The button block goes here.
}

void AgentApp::preset_choices() {}

}  // namespace kirna::shell
