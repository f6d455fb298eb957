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
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QMessageBox>
#include <QTimer>

#include "settings/config.h"
#include "settings/printer_table.h"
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

// Runs `open` (which opens a modal box or dialog), photographs the box and
// closes it unanswered.
void shoot_modal(const std::function<void()>& open, const std::filesystem::path& file) {
  kirna::testing::when_modal([file](QWidget* box) {
    if (auto* entry = box->findChild<QLineEdit*>("")) {
      if (entry->echoMode() == QLineEdit::Password) entry->setText("1234");
    }
    QTimer::singleShot(200, box, [box, file] {
      save(box, file);
      box->close();
    });
  });
  open();
}

template <typename T>
T* named(QWidget& root, const char* name) {
  T* widget = root.findChild<T*>(name);
  if (!widget) std::cout << "no widget " << name << '\n';
  return widget;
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
  using kirna::settings::CFG;
  using kirna::settings::Settings;
  // The pictures show the default port, not the sandbox's free one.
  CFG.set(&Settings::PORT, 7778);
  CFG.set(&Settings::PRINTER_INVOICE, std::string("Gudang"));
  kirna::settings::save_printers(std::vector<nlohmann::json>{
      {{"alias", "dapur"}, {"printer", "Gudang"}, {"cpl", 48}, {"enabled", true}},
      {{"alias", "bar"}, {"printer", "Kasir"}, {"cpl", 32}, {"enabled", false}}});
  QMainWindow root;
  auto app = sandbox.make_window(root, /*serve=*/false);
  app->log("🖨️ STRUK #INV-0001 -> Kasir");
  app->add_history("09:12:04", "struk", "Kasir", "#INV-0001 - Rp 150.000",
                   nlohmann::json{{"type", "struk"}, {"noinvoice", "INV-0001"}, {"total", 150000}});
  app->log("🖨️ INVOICE #INV-0002 -> Gudang");
  app->add_history("09:15:40", "invoice", "Gudang", "#INV-0002 - Rp 2.475.000",
                   nlohmann::json{{"type", "invoice"}, {"noinvoice", "INV-0002"}, {"total", 2475000}});
  app->add_history("09:20:11", "surat_jalan", "Gudang", "#SJ-0107 -> Cabang Bekasi",
                   nlohmann::json{{"nobukti", "SJ-0107"}, {"ke_cabang", "Cabang Bekasi"}});
  app->add_history("09:21:30", "bytes", "Kasir", "Struk kopi (412 byte)", std::nullopt);
  app->log("❌ Gagal cetak: (1801, 'OpenPrinter', 'The printer name is invalid.')");
  app->add_history("09:24:55", "struk", "Kasir", "#INV-0003 - Rp 87.500",
                   nlohmann::json{{"type", "struk"}, {"noinvoice", "INV-0003"}, {"total", 87500}});
  root.show();
  QApplication::processEvents();

  bool ok = save(&root, out / "window.png");

  // The reprint question for the newest job.
  if (auto* history = named<QTreeWidget>(root, "history")) {
    history->setCurrentItem(history->topLevelItem(0));
  }
  shoot_modal([&app] { app->reprint_selected(); }, out / "reprint.png");

  // Resto mode: the restaurant printer table and the token row.
  if (auto* resto = named<QRadioButton>(root, "rb_mode_resto")) resto->click();
  QApplication::processEvents();
  ok = save(&root, out / "window-resto.png") && ok;
  if (auto* table = named<QTreeWidget>(root, "tree_resto")) table->setCurrentItem(table->topLevelItem(0));
  shoot_modal([&app] { app->tambah_printer_resto(); }, out / "resto-dialog.png");
  if (auto* erp = named<QRadioButton>(root, "rb_mode_erp")) erp->click();

  shoot_modal([&root] { kirna::shell::confirm_exit(&root, ""); }, out / "exit-confirm.png");
  shoot_modal([&root] { kirna::shell::confirm_exit(&root, "1234"); }, out / "exit-pin.png");
  if (app->tray) {
    // Hidden to the tray, as a user meets the menu; without a window
    // manager the window would cover the tray host.
    app->sembunyikan();
    ok = shoot_tray_menu(*app, out / "tray-menu.png") && ok;
  }
  return ok ? 0 : 1;
}
