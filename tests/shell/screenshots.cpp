// Saves pictures of the window for the README and for review, drawn
// offscreen: the window with log lines and print history, and the exit
// dialogs.   kirna-screenshots <output dir>
#include <filesystem>
#include <iostream>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::filesystem::path out = argc > 1 ? argv[1] : "docs/screenshots";
  std::filesystem::create_directories(out);

  ShellSandbox sandbox;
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
  return ok ? 0 : 1;
}
