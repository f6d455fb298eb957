// The tray icon on a real X server with a tray host (run through
// with-tray-host): the icon, its tooltip and menu, hiding to the tray and
// coming back from it, tray mode at start, an unreadable or missing app.ico,
// and the exit from the tray menu.
//
//   tray_xvfb --tray-available   exits 0 when this display has a tray (the
//                                wrapper's readiness probe)
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include "settings/config.h"
#include "shell/agent_app.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::Settings;
using kirna::testing::ShellSandbox;

namespace {

// Everything written to std::cout while it lives.
class CoutCapture {
 public:
  // The stream's buffer is put in place of std::cout's, and the old buffer is kept so the
  // destructor can put it back; captured_ is declared before previous_, so it already exists when
  // this initializer asks for its buffer.
  CoutCapture() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
  // Restores the saved buffer, so later output reaches the terminal again and std::cout never
  // points at the stream after the object is gone.
  ~CoutCapture() { std::cout.rdbuf(previous_); }
  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

// Returns nullptr when there is no tray, when the tray has no context menu, or when no action's
// text equals `text` exactly; on a duplicate text the first action in menu order wins.
QAction* menu_action(const kirna::shell::AgentApp& app, const QString& text) {
  if (!app.tray || !app.tray->contextMenu()) return nullptr;
  for (QAction* action : app.tray->contextMenu()->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Searches every descendant push button of `root` and returns the first whose text matches
// exactly, or nullptr if none does.
QPushButton* button(QWidget& root, const QString& text) {
  for (QPushButton* candidate : root.findChildren<QPushButton*>()) {
    if (candidate->text() == text) return candidate;
  }
  return nullptr;
}

// Asks for a 64×64 pixmap and reads the pixel at half the width and height of the image actually
// returned, so a smaller pixmap still gives its own centre; the icons in these tests are one flat
// colour, so the centre pixel stands for the whole image.
QColor icon_centre(const QIcon& icon) {
  const QImage image = icon.pixmap(64, 64).toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

class TrayXvfbTest : public QObject {
  Q_OBJECT

 private slots:
  // Fails the whole run at once, with a message naming the wrapper, instead of letting every tray
  // test fail one by one.
  void initTestCase() {
    QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "no system tray: run this through with-tray-host");
  }

  void icon_name_tooltip_and_menu() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    QVERIFY(app->tray);
    QVERIFY(app->tray->isVisible());
    QCOMPARE(app->tray->objectName(), QString("KirnaPrintAgent"));
    QCOMPARE(app->tray->toolTip(), QString("Kirna Print Agent v1.4.0 (port %1)").arg(sandbox.port()));

    QMenu* menu = app->tray->contextMenu();
    QVERIFY(menu);
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    QCOMPARE(texts, QStringList({"Tampilkan", "Keluar dari Agent..."}));
    // The default action is compared as a pointer against the action found by its text, so it must
    // be that very QAction.
    QCOMPARE(menu->defaultAction(), menu_action(*app, "Tampilkan"));
  }

  void hidden_to_tray_and_shown_again_data() {
    QTest::addColumn<QString>("hide_by");
    QTest::addColumn<QString>("show_by");
    QTest::newRow("close button, menu Tampilkan") << "close" << "menu";
    QTest::newRow("Hide to Tray, click on the icon") << "button" << "click";
    QTest::newRow("close button, double click") << "close" << "double click";
  }

  // Each row pairs one way of hiding the window with one way of bringing it back.
  void hidden_to_tray_and_shown_again() {
    QFETCH(QString, hide_by);
    QFETCH(QString, show_by);
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    QVERIFY(app->tray);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    if (hide_by == "close") {
      // close() returns false because the close event is refused.
      QVERIFY(!root.close());  // refused: the window only hides
    } else {
      QPushButton* hide = button(root, "Hide to Tray");
      QVERIFY(hide);
      hide->click();
    }
    // Withdrawn: no window on the screen, and not a minimised one either.
    QTRY_VERIFY(!root.windowHandle() || !root.windowHandle()->isVisible());
    // Not visible and not minimised together tell hiding to the tray apart from minimising.
    QVERIFY(!root.isVisible());
    QVERIFY(!root.isMinimized());
    QVERIFY(app->tray->isVisible());

    if (show_by == "menu") {
      QAction* show = menu_action(*app, "Tampilkan");
      QVERIFY(show);
      show->trigger();
    } else {
      // Emitting the tray's activated signal stands for a real click: the "click" row sends
      // Trigger and the "double click" row sends DoubleClick.
      emit app->tray->activated(show_by == "click" ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);
    }
    QTRY_VERIFY(root.isVisible());
    QVERIFY(!root.isMinimized());
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // Activation depends on the window manager, so it gets a longer wait than the default.
    QTRY_VERIFY_WITH_TIMEOUT(root.isActiveWindow(), 5000);
  }

  void start_minimized_hides_once_the_loop_runs() {
    ShellSandbox sandbox;
    // The setting is written before make_window, so the window is built with it; the test then
    // shows the window and expects it to hide once the event loop runs, not to minimise.
    CFG.set(&Settings::START_MINIMIZED, true);
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    root.show();
    QTRY_VERIFY(!root.isVisible());
    QVERIFY(!root.isMinimized());
    QVERIFY(app->tray && app->tray->isVisible());
  }

  void unreadable_icon_file_means_no_tray() {
    ShellSandbox sandbox;
    std::ofstream(sandbox.dir() / "app.ico") << "not an icon at all";
    QMainWindow root;
    std::unique_ptr<kirna::shell::AgentApp> app;
    std::string printed;
    {
      // Capture covers only the window's construction, so the text printed by the test macros
      // below reaches the terminal.
      CoutCapture capture;
      app = sandbox.make_window(root, /*serve=*/false);
      printed = capture.text();
    }
    QVERIFY(!app->tray);
    const QString line = QString::fromStdString(printed).trimmed();
    QVERIFY2(line.startsWith("Tray gagal: "), qPrintable(line));
    // The failure text names the file and says what is wrong with it.
    QVERIFY2(line.contains("app.ico: "), qPrintable(line));
    // Something must follow "app.ico: " on the line, so the message names the error as well as the
    // file.
    QVERIFY2(!line.section("app.ico: ", 1).trimmed().isEmpty(), qPrintable(line));

    // Without a tray the window minimises instead of vanishing.
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // With no tray the close is refused and the window minimises instead of hiding.
    QVERIFY(!root.close());
    QTRY_VERIFY(root.isMinimized());
  }

  void icon_image_data() {
    QTest::addColumn<bool>("write_icon");
    QTest::addColumn<QColor>("expected");
    // The blue colour is the default icon when there is no app.ico; the red one is the colour the
    // other row writes into its own app.ico.
    QTest::newRow("no app.ico: the blue square") << false << QColor("#2563eb");
    QTest::newRow("app.ico beside the program") << true << QColor("#dc2626");
  }

  void icon_image() {
    QFETCH(bool, write_icon);
    QFETCH(QColor, expected);
    ShellSandbox sandbox;
    if (write_icon) {
      // The icon is saved into the sandbox directory before the window is built, so the window
      // finds it while it is being constructed.
      QImage red(32, 32, QImage::Format_ARGB32);
      red.fill(QColor("#dc2626"));
      QVERIFY(red.save(QString::fromStdString((sandbox.dir() / "app.ico").string()), "ICO"));
    }
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    QVERIFY(app->tray);
    QCOMPARE(icon_centre(app->tray->icon()), expected);
  }

  void exit_from_the_tray_menu_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No: the agent goes on") << QMessageBox::No;
    QTest::newRow("Yes: the process ends with 0") << QMessageBox::Yes;
  }

  void exit_from_the_tray_menu() {
    QFETCH(QMessageBox::StandardButton, answer);
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    QVERIFY(app->tray);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // The window is hidden first, so the test can check that the exit question brings it back
    // under the box.
    app->sembunyikan();
    QTRY_VERIFY(!root.isVisible());

    bool answered = false;
    bool window_shown_under_box = false;
    QString box_title;
    // The poller is registered before the action is triggered and its pointer is not kept; the
    // callback records the window's visibility and the box title at the moment the box is open,
    // then clicks the button for this row.
    kirna::testing::when_modal([&](QWidget* modal) {
      window_shown_under_box = root.isVisible();
      box_title = modal->windowTitle();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(answer)->click();
      answered = true;
    });
    QAction* quit = menu_action(*app, "Keluar dari Agent...");
    QVERIFY(quit);
    quit->trigger();
    // QTRY keeps processing events, which lets the poller find the box and answer it.
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box_title, QString("Keluar dari Agent"));
    QVERIFY(window_shown_under_box);

    // "No" leaves no exit code recorded and keeps both the window and the tray visible; "Yes"
    // records exit code 0 and hides both.
    if (answer == QMessageBox::No) {
      QVERIFY(!sandbox.exit_code);
      QVERIFY(root.isVisible());
      QVERIFY(app->tray->isVisible());
    } else {
      QCOMPARE(sandbox.exit_code, std::optional<int>(0));
      QVERIFY(!root.isVisible());
      QVERIFY(!app->tray->isVisible());
    }
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The probe returns 0 or 1 before any test runs.
  if (argc > 1 && std::string_view(argv[1]) == "--tray-available") {
    return QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1;
  }
  // Hidden to the tray is still running.
  QApplication::setQuitOnLastWindowClosed(false);
  TrayXvfbTest test;
  // argc and argv are passed on, so the usual QTest command-line options still work.
  return QTest::qExec(&test, argc, argv);
}

#include "tray_xvfb.moc"
