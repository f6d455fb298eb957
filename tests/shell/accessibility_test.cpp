// What assistive technology gets from the window and the exit dialogs: a
// name for every control that takes the keyboard focus, the visible text on
// buttons, the log and the history named, and a Tab order that follows the
// layout.
#include <functional>
#include <set>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

#include "shell/agent_app.h"
#include "shell/exit_prompt.h"
#include "shell_fixture.h"

using kirna::testing::ShellSandbox;

namespace {

QString accessible_name(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QString();
}

// Every interface below `face` that stands for a widget, as the
// accessibility tree offers them.
void walk(QAccessibleInterface* face, const std::function<void(QAccessibleInterface*)>& visit) {
  if (!face) return;
  if (face->object() && face->object()->isWidgetType()) visit(face);
  for (int i = 0; i < face->childCount(); ++i) walk(face->child(i), visit);
}

// What a person says a widget is: its class and name, for failure messages.
QString describe(const QWidget* widget) {
  return QString("%1 \"%2\"").arg(widget->metaObject()->className(), widget->objectName());
}

// The widgets Tab moves through, starting at `first`, until it comes back.
QList<QWidget*> tab_walk(QWidget* first, int limit = 30) {
  QList<QWidget*> visited;
  first->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  for (int i = 0; i < limit; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (!visited.isEmpty() && focus == visited.first())) break;
    visited << focus;
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  return visited;
}

QString strip_mnemonic(QString text) { return text.remove('&'); }

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    sandbox_ = std::make_unique<ShellSandbox>();
    root_ = std::make_unique<QMainWindow>();
    app_ = sandbox_->make_window(*root_, /*serve=*/false);
    app_->add_history("09:12:04", "struk", "Kasir", "#INV-0001 - Rp 150.000", nlohmann::json::object());
    root_->show();
    root_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
  }

  void cleanup() {
    app_.reset();
    root_.reset();
    sandbox_.reset();
  }

  void every_focusable_control_has_a_name() {
    std::set<QWidget*> named_in_tree;
    walk(QAccessible::queryAccessibleInterface(root_.get()), [&](QAccessibleInterface* face) {
      auto* widget = static_cast<QWidget*>(face->object());
      if (!face->state().focusable || !widget->isVisible()) return;
      QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(describe(widget)));
      named_in_tree.insert(widget);
    });
    // The tree walk reaches every control the keyboard can reach.
    for (QWidget* widget : root_->findChildren<QWidget*>()) {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()) {
        QVERIFY2(named_in_tree.count(widget), qPrintable(describe(widget) + " missing from the tree"));
      }
    }
    QVERIFY(named_in_tree.size() >= 5);
  }

  void controls_are_named_as_shown() {
    for (QPushButton* button : root_->findChildren<QPushButton*>()) {
      QCOMPARE(accessible_name(button), strip_mnemonic(button->text()));
      QVERIFY(QAccessible::queryAccessibleInterface(button)->actionInterface()->actionNames().contains(
          QAccessibleActionInterface::pressAction()));
    }
    QCOMPARE(accessible_name(app_->autostart_var), strip_mnemonic(app_->autostart_var->text()));
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(app_->log_area);
    QCOMPARE(log->text(QAccessible::Name), QString("System Log"));
    QVERIFY(log->state().readOnly);
    QAccessibleInterface* history = QAccessible::queryAccessibleInterface(app_->tree);
    QCOMPARE(history->text(QAccessible::Name), QString("Riwayat Cetak"));
    QCOMPARE(history->role(), QAccessible::Tree);
  }

  void tab_follows_the_layout() {
    QStringList order;
    for (QWidget* widget : tab_walk(app_->autostart_var)) order << accessible_name(widget);
    // Tab goes round the window in layout order: the walk starts at the Auto
    // Start box, so the left column's top comes after the right column.
    // On Linux a read-only choice is spoken by what it shows (its label comes
    // through the label relation); an empty one by its own name.
    QCOMPARE(order, QStringList({strip_mnemonic(app_->autostart_var->text()), "Start Minimized (Tray Mode)",
                                 "💾 SIMPAN PERUBAHAN", "📝 Edit Config", "🔄 Reload", "🖨️ Refresh Printer",
                                 "System Log", "Bersihkan Log", "Hide to Tray", "Riwayat Cetak", "🖨️ REPRINT",
                                 "Kirna ERP / POS",
                                 "  Kirna ERP / POS  ", "Kasir", "42", "Test", "Printer Invoice (Gudang)", "FULL",
                                 "Test", "Printer Nota PDF (Distribusi)", "Kosongkan"}));
  }

  // Resto mode shows the other tab: its receipt row, the restaurant table
  // with its buttons and the token row take the ERP controls' places.
  void tab_follows_the_layout_in_resto_mode() {
    QRadioButton* resto = root_->findChild<QRadioButton*>("rb_mode_resto");
    QVERIFY(resto);
    resto->click();
    QStringList order;
    for (QWidget* widget : tab_walk(app_->autostart_var)) order << accessible_name(widget);
    QCOMPARE(order, QStringList({strip_mnemonic(app_->autostart_var->text()), "Start Minimized (Tray Mode)",
                                 "💾 SIMPAN PERUBAHAN", "📝 Edit Config", "🔄 Reload", "🖨️ Refresh Printer",
                                 "System Log", "Bersihkan Log", "Hide to Tray", "Riwayat Cetak", "🖨️ REPRINT",
                                 "Kirna Resto", "  Kirna Resto  ", "Kasir", "42", "Test",
                                 "Printer Dapur / Bar / Pesanan", "+ Tambah", "Ubah", "Hapus", "Test", "Token API",
                                 "Baru", "Salin"}));
  }

  void pin_dialog_is_named_and_reachable_by_tab() {
    bool checked = false;
    kirna::testing::when_modal([&](QWidget* modal) {
      // Closed whatever the checks find, so a failure cannot leave it open.
      const auto close = qScopeGuard([modal] { static_cast<QDialog*>(modal)->reject(); });
      auto* entry = modal->findChild<QLineEdit*>();
      QVERIFY(entry);
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(entry);
      QVERIFY(!face->text(QAccessible::Name).trimmed().isEmpty());
      // A screen reader must not speak the PIN.
      QVERIFY(face->state().passwordEdit);
      const QList<QWidget*> order = tab_walk(entry);
      QStringList buttons;
      for (QWidget* widget : order) {
        if (qobject_cast<QPushButton*>(widget)) buttons << accessible_name(widget);
      }
      buttons.sort();
      QCOMPARE(buttons, QStringList({"Cancel", "OK"}));
      checked = true;
    });
    QVERIFY(!kirna::shell::confirm_exit(root_.get(), "1234"));
    QVERIFY(checked);
  }

  void exit_warning_speaks_its_text_and_buttons() {
    bool checked = false;
    kirna::testing::when_modal([&](QWidget* modal) {
      const auto close = qScopeGuard([modal] { static_cast<QDialog*>(modal)->reject(); });
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(modal);
      QCOMPARE(face->role(), QAccessible::AlertMessage);
      const QString spoken = face->text(QAccessible::Name) + '\n' + face->text(QAccessible::Description) +
                             '\n' + face->text(QAccessible::Value);
      QVERIFY2(spoken.contains("TIDAK akan tercetak"), qPrintable(spoken));
      auto* box = qobject_cast<QMessageBox*>(modal);
      QStringList buttons;
      for (QWidget* widget : tab_walk(box->button(QMessageBox::No))) {
        if (qobject_cast<QPushButton*>(widget)) buttons << accessible_name(widget);
      }
      buttons.sort();
      QCOMPARE(buttons, QStringList({"No", "Yes"}));
      checked = true;
    });
    QVERIFY(!kirna::shell::confirm_exit(root_.get(), ""));
    QVERIFY(checked);
  }

 private:
  std::unique_ptr<ShellSandbox> sandbox_;
  std::unique_ptr<QMainWindow> root_;
  std::unique_ptr<kirna::shell::AgentApp> app_;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
