// The window's frame: its size for the screen, the header, the start lines,
// the print history beside PRINT_HISTORY, the log, and hiding and showing
// without a tray (offscreen has none).
#include <atomic>
#include <fstream>
#include <thread>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>
#include <httplib.h>

#include "settings/config.h"
#include "settings/startup.h"
#include "shell/print_history.h"
#include "shell/window_geometry.h"
#include "shell_fixture.h"

using kirna::shell::PRINT_HISTORY;
using kirna::testing::log_messages;
using kirna::testing::ShellSandbox;

class WindowFrameTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row is a screen height and the window height expected for it: 860 is the cap and 600 the
  // floor, and between them 700 gives 610 and 690 gives 600, which is 90 less than the screen.
  void window_height_follows_the_screen_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("height");
    QTest::newRow("1000 high") << 1000 << 860;
    QTest::newRow("950 high: the cap") << 950 << 860;
    QTest::newRow("700 high") << 700 << 610;
    QTest::newRow("690 high") << 690 << 600;
    QTest::newRow("600 high") << 600 << 600;
    QTest::newRow("480 high: the floor") << 480 << 600;
  }
  void window_height_follows_the_screen() {
    QFETCH(int, screen);
    QFETCH(int, height);
    QCOMPARE(kirna::shell::window_height(screen), height);
  }

  void frame_shows_title_status_and_start_line() {
    ShellSandbox sandbox;
    QMainWindow root;
    // The window serves its routes, so the test covers both the status label and a start that
    // succeeds.
    auto app = sandbox.make_window(root, /*serve=*/true);
    QCOMPARE(root.windowTitle(), QString("Kirna Print Agent v1.4.0"));
    QCOMPARE(root.width(), 900);
    // The expected height comes from window_height applied to the height of the screen the window
    // is on, so the test holds on any display.
    QCOMPARE(root.height(), kirna::shell::window_height(root.screen()->geometry().height()));
    QCOMPARE(app->lbl_status->text(),
             QString("Local Server Active: %1  ·  Kirna Print Service API").arg(sandbox.port()));
    QVERIFY(app->serving());
    // A fresh install that is not the installed agent: the start line only.
    QCOMPARE(log_messages(*app), QStringList{"🚀 Agent Started."});
    const QString line = app->log_area->toPlainText().trimmed();
    QVERIFY2(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] 🚀 Agent Started\.$)").match(line).hasMatch(),
             qPrintable(line));
    // The fixture's spooler creates the printers "Kasir" and "Gudang", but the list is expected in
    // the order Gudang, Kasir.
    QCOMPARE(app->printer_list, (std::vector<std::string>{"Gudang", "Kasir"}));
  }

  void unreadable_printers_file_is_the_last_start_line() {
    ShellSandbox sandbox;
    // The JSON is cut off inside the printers array, so the file cannot be parsed.
    std::ofstream(sandbox.dir() / "printers.json") << "{\"version\": 1, \"printers\": [";
    // Runs the startup pass on the sandbox directory after the broken file is written, so that
    // pass sees it before the window is built.
    kirna::settings::startup_in(sandbox.dir());
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    const QStringList lines = log_messages(*app);
    // Exactly two lines: the start line first and the printers warning last.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString("🚀 Agent Started."));
    QVERIFY2(lines[1].startsWith("⚠️ printers.json tidak terbaca: "), qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith(" — perbaiki/hapus berkasnya lalu Reload."), qPrintable(lines[1]));
  }

  void taken_port_is_logged_and_the_window_still_opens() {
    ShellSandbox sandbox;
    httplib::Server holder;
    // bind_to_port only binds the port and never listens, which is enough to keep the agent from
    // taking it while `holder` lives.
    QVERIFY(holder.bind_to_port("0.0.0.0", sandbox.port()));
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/true);
    QVERIFY(!app->serving());
    // The port failure is logged before the start line, and the status label still shows the port
    // even though nothing is being served.
    QCOMPARE(log_messages(*app),
             (QStringList{QString("❌ Port %1 tidak bisa dipakai: layanan HTTP tidak berjalan.").arg(sandbox.port()),
                          "🚀 Agent Started."}));
    QCOMPARE(app->lbl_status->text(),
             QString("Local Server Active: %1  ·  Kirna Print Service API").arg(sandbox.port()));
  }

  void history_keeps_the_newest_fifty_in_step_with_the_list() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    // 51 prints go into a history that keeps 50, so the oldest print, #1, must be dropped.
    for (int i = 1; i <= 51; ++i) {
      app->add_history("10:00:00", "struk", "Kasir", "#" + std::to_string(i), nlohmann::json{{"noinvoice", i}});
    }
    QCOMPARE(app->tree->topLevelItemCount(), 50);
    QCOMPARE(PRINT_HISTORY.size(), std::size_t{50});
    for (int row = 0; row < 50; ++row) {
      // Row 0 holds print 51 and row 49 holds print 2.
      const int print = 51 - row;  // newest first
      QCOMPARE(app->tree->topLevelItem(row)->text(2), QString("#%1").arg(print));
      QCOMPARE(PRINT_HISTORY[row].data->at("noinvoice").get<int>(), print);
      // Each tree item keeps its history entry's id in its UserRole data, which ties each row to
      // its PRINT_HISTORY entry.
      QCOMPARE(app->tree->topLevelItem(row)->data(0, Qt::UserRole).toULongLong(), PRINT_HISTORY[row].id);
    }
    QVERIFY(app->tree->findItems("#1", Qt::MatchExactly, 2).isEmpty());
    QCOMPARE(app->tree->topLevelItem(0)->text(0), QString("10:00:00"));
    // The type column shows the type in upper case: "struk" becomes "STRUK".
    QCOMPARE(app->tree->topLevelItem(0)->text(1), QString("STRUK"));
    QCOMPARE(app->tree->headerItem()->text(0), QString("Jam"));
    QCOMPARE(app->tree->headerItem()->text(1), QString("Tipe"));
    QCOMPARE(app->tree->headerItem()->text(2), QString("Detail"));
  }

  // Through the agent's own HTTP route: the request thread waits while the
  // GUI thread lists the job.
  void print_bytes_job_is_listed_as_bytes_without_data() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/true);
    std::atomic<int> status{0};
    // The request runs on its own thread and the QTRY below keeps the GUI event loop running;
    // joining first would leave the GUI thread idle while the request waits on it to list the job.
    std::thread client([&] {
      httplib::Client http("127.0.0.1", sandbox.port());
      http.set_read_timeout(30, 0);
      auto res = http.Post("/print-bytes", R"({"printer_name": "Kasir", "bytes_b64": "SGVsbG8=", "doc_title": "Kopi"})",
                           "application/json");
      // 0 means the request is still pending and -1 means no response came back, so the QTRY below
      // ends on either result.
      status = res ? res->status : -1;
    });
    QTRY_VERIFY_WITH_TIMEOUT(status != 0, 20000);
    client.join();
    QCOMPARE(status.load(), 200);
    QCOMPARE(app->tree->topLevelItemCount(), 1);
    QCOMPARE(app->tree->topLevelItem(0)->text(1), QString("BYTES"));
    // The detail is the document title followed by the decoded byte count, 5 here.
    QCOMPARE(app->tree->topLevelItem(0)->text(2), QString("Kopi (5 byte)"));
    QCOMPARE(PRINT_HISTORY.size(), std::size_t{1});
    // A bytes job is stored with no data payload.
    QVERIFY(!PRINT_HISTORY.front().data.has_value());
    QVERIFY(log_messages(*app).size() >= 2);
  }

  void clear_log_empties_it_and_new_lines_follow() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    // `clear` starts as whichever push button is found first and the loop then replaces it with
    // the one labelled "Bersihkan Log"; the check below makes the test fail if no such button
    // exists.
    auto* clear = root.findChild<QPushButton*>(QString(), Qt::FindChildrenRecursively);
    for (auto* button : root.findChildren<QPushButton*>()) {
      if (button->text() == "Bersihkan Log") clear = button;
    }
    QVERIFY(clear && clear->text() == "Bersihkan Log");
    clear->click();
    // Clearing leaves no text at all, not even a stamped line.
    QCOMPARE(app->log_area->toPlainText(), QString());
    app->log("ℹ️ satu");
    QCOMPARE(log_messages(*app), QStringList{"ℹ️ satu"});
  }

  void start_minimized_without_tray_minimises_once_the_loop_runs() {
    ShellSandbox sandbox;
    kirna::settings::CFG.set(&kirna::settings::Settings::START_MINIMIZED, true);
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    // The offscreen platform has no tray, so START_MINIMIZED falls back to minimising.
    QVERIFY(!app->tray);
    root.show();
    QTRY_VERIFY_WITH_TIMEOUT(root.isMinimized(), 5000);
    QVERIFY(root.isVisible());  // still on the taskbar
  }

  void close_button_minimises_without_tray_and_tampilkan_restores() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QVERIFY(!root.close());  // the close is refused
    QTRY_VERIFY(root.isMinimized());

    app->tampilkan();
    QVERIFY(!root.isMinimized());
    QVERIFY(root.isVisible());
    // tampilkan puts the window on top, and the next check waits until that flag has been cleared
    // again within 3 s.
    QVERIFY(root.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // On top for a moment only.
    QTRY_VERIFY_WITH_TIMEOUT(!root.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), 3000);
  }

  void hide_to_tray_button_minimises_without_tray() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    root.show();
    // Every button labelled "Hide to Tray" is clicked; with no tray the window minimises.
    for (auto* button : root.findChildren<QPushButton*>()) {
      if (button->text() == "Hide to Tray") button->click();
    }
    QTRY_VERIFY(root.isMinimized());
  }
};

QTEST_MAIN(WindowFrameTest)
#include "window_frame_test.moc"
