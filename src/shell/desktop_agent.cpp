#include "shell/desktop_agent.h"

#include <QApplication>
#include <QMainWindow>

#include "shell/agent_app.h"
#include "shell/single_instance.h"

namespace kirna::shell {

int run_desktop(const service::ServiceApp& app, int& argc, char** argv) {
  QApplication application(argc, argv);
  // Hidden to the tray is still running: the last window hiding must not
  // end the event loop.
  QApplication::setQuitOnLastWindowClosed(false);

  if (agent_sudah_jalan()) return 0;

  QMainWindow root;
  ShellOptions options;
  options.service = &app;
  AgentApp agent(root, std::move(options));
  root.show();
  return QApplication::exec();
}

}  // namespace kirna::shell
