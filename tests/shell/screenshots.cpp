// Saves pictures of the window for the README and for review: the window
// with log lines and print history, and the exit dialogs, drawn offscreen
// unless QT_QPA_PLATFORM says otherwise. On a display with a tray (run
// through tests/shell/with-tray-host) also the tray icon with its menu open.
//
//   kirna-screenshots <output dir>
//   kirna-screenshots --tray-available   exits 0 when the display has a tray
#include <filesystem>
#include <iostream>
#include <string_view>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QMessageBox>
#include <QTimer>

#include "settings/config.h"
#include "shell/agent_app.h"
#include "shell/exit_prompt.h"
#include "shell_fixture.h"

namespace {

using kirna::testing::ShellSandbox;

bool save(QWidget* widget, const std::filesystem::path& file) {
  const bool saved = widget->grab().save(QString::fromStdString(file.string()));
  std::cout << (saved ? "saved " : "could not save ") << file.string() << '\n';
  return saved;
}

// Opens the exit confirmation over `root` and photographs it.
void shoot_exit_dialog(QMainWindow& root, const std::string& pin, const std::filesystem::path& file) {
  kirna::testing::when_modal([file](QWidget* box) {
    if (auto* entry = box->findChild<QLineEdit*>()) entry->setText("1234");
    QTimer::singleShot(200, box, [box, file] {
      save(box, file);
      box->close();
    });
  });
  kirna::shell::confirm_exit(&root, pin);
}

// Opens the tray menu under the icon and photographs the part of the screen
// that holds both.
bool shoot_tray_menu(kirna::shell::AgentApp& app, const std::filesystem::path& file) {
  QMenu* menu = app.tray ? app.tray->contextMenu() : nullptr;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!menu || !screen) return false;
  const QRect icon = app.tray->geometry();
  menu->popup(icon.bottomLeft() + QPoint(0, 2));
  QEventLoop settle;
  QTimer::singleShot(300, &settle, &QEventLoop::quit);
  settle.exec();
  const QRect area = icon.united(menu->geometry()).adjusted(-8, -8, 8, 8);
  const bool saved = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                         .save(QString::fromStdString(file.string()));
  std::cout << (saved ? "saved " : "could not save ") << file.string() << '\n';
  menu->hide();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "--tray-available") {
    return QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1;
  }
  const std::filesystem::path out = argc > 1 ? argv[1] : "docs/screenshots";
  std::filesystem::create_directories(out);

  ShellSandbox sandbox;
  // The pictures show the default port, not the sandbox's free one.
  kirna::settings::CFG.set(&kirna::settings::Settings::PORT, 7778);
  QMainWindow root;
  auto app = sandbox.make_window(root, /*serve=*/false);
  app->log("ℹ️ Kirna Print Agent 1.4.0 · port 7778 · mode erp");
  app->add_history("09:12:04", "struk", "Kasir", "#INV-0001 - Rp 150.000", nlohmann::json::object());
  app->log("🖨️ Struk #INV-0001 → Kasir");
  app->add_history("09:15:40", "invoice", "Gudang", "#INV-0002 - Rp 2.475.000", nlohmann::json::object());
  app->log("🖨️ Invoice #INV-0002 → Gudang");
  app->add_history("09:20:11", "surat_jalan", "Gudang", "#SJ-0107 -> Cabang Bekasi", nlohmann::json::object());
  app->add_history("09:21:30", "bytes", "Kasir", "Struk kopi (412 byte)", std::nullopt);
  app->log("❌ Gagal cetak: (1801, 'OpenPrinter', 'The printer name is invalid.')");
  root.show();
  QApplication::processEvents();

  bool ok = save(&root, out / "window.png");
  shoot_exit_dialog(root, "", out / "exit-confirm.png");
  shoot_exit_dialog(root, "1234", out / "exit-pin.png");
  if (app->tray) {
    // Hidden to the tray, as a user meets the menu; without a window
    // manager the window would cover the tray host.
    app->sembunyikan();
    ok = shoot_tray_menu(*app, out / "tray-menu.png") && ok;
  }
  return ok ? 0 : 1;
}
