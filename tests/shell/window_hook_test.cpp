// The window hook under load: request threads log and add history while a
// modal box holds the GUI thread in its own event loop; every call runs on
// the GUI thread, in order per thread, and every caller is released.
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "service/window_hook.h"
#include "shell/print_history.h"
#include "shell_fixture.h"

using kirna::shell::PRINT_HISTORY;
using kirna::testing::log_messages;
using kirna::testing::ShellSandbox;
namespace service = kirna::service;

class WindowHookTest : public QObject {
  Q_OBJECT

 private slots:
  // 100 threads each log 20 lines, 2000 lines in all, and each adds one history entry, 100 in all,
  // against a history that keeps 50.
  void request_threads_are_served_while_a_modal_box_is_open() {
    static constexpr int kThreads = 100;
    static constexpr int kLinesEach = 20;
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    app->clear_log();
    root.show();

    std::atomic<int> finished{0};
    std::atomic<bool> off_gui_thread{true};
    std::vector<std::thread> threads;
    // The callback runs inside the message box's own event loop, so the threads start while the
    // GUI thread is held there.
    kirna::testing::when_modal([&](QWidget* box) {
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int n = 0; n < kLinesEach; ++n) {
            service::hook_log("t" + std::to_string(t) + " n" + std::to_string(n));
          }
          service::hook_add_history("12:00:00", "struk", "Kasir", "t" + std::to_string(t),
                                    nlohmann::json{{"thread", t}});
          // Records whether a worker body itself ran on the GUI thread.
          if (QThread::currentThread() == qApp->thread()) off_gui_thread = false;
          ++finished;
        });
      }
      // The timer belongs to the box and goes away with it; closing the box once all threads have
      // counted themselves lets QMessageBox::information return.
      auto* poll = new QTimer(box);
      QObject::connect(poll, &QTimer::timeout, box, [&finished, box] {
        if (finished == kThreads) box->close();
      });
      poll->start(10);
    });
    QMessageBox::information(&root, "Info", "modal box open while the requests run");
    for (auto& thread : threads) thread.join();

    QCOMPARE(finished.load(), kThreads);
    QVERIFY(off_gui_thread);
    const QStringList lines = log_messages(*app);
    QCOMPARE(lines.size(), kThreads * kLinesEach);
    std::map<int, int> next_line;  // per thread, the line expected next
    for (const QString& line : lines) {
      const QStringList parts = line.split(' ');
      const int t = parts[0].mid(1).toInt();
      const int n = parts[1].mid(1).toInt();
      QCOMPARE(n, next_line[t]);
      next_line[t] = n + 1;
    }
    // Every thread must have written at least one line.
    QCOMPARE(static_cast<int>(next_line.size()), kThreads);
    QCOMPARE(PRINT_HISTORY.size(), kirna::shell::kHistoryMax);
    QCOMPARE(app->tree->topLevelItemCount(), 50);
    for (int row = 0; row < 50; ++row) {
      // Each row's detail names the same thread as the data of the history entry at that index, so
      // the tree and the history share one order.
      QCOMPARE(app->tree->topLevelItem(row)->text(2),
               QString("t%1").arg(PRINT_HISTORY[row].data->at("thread").get<int>()));
    }
  }

  void calls_on_the_gui_thread_run_at_once() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    app->clear_log();
    // Called on the GUI thread, both hook calls take effect before they return, with no events
    // processed.
    service::hook_log("langsung");
    service::hook_add_history("08:00:00", "invoice", "Gudang", "#1", std::nullopt);
    QCOMPARE(log_messages(*app), QStringList{"langsung"});
    QCOMPARE(app->tree->topLevelItemCount(), 1);
  }

  void showing_is_queued_and_not_waited_for() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    root.showMinimized();
    std::thread caller([] { service::gui_instance()->tampilkan(); });
    // The window is still minimised at this point, so the call only queued the request; the QTRY
    // below runs the loop that carries it out.
    caller.join();  // returned without the GUI thread running anything
    QVERIFY(root.isMinimized());
    QTRY_VERIFY(!root.isMinimized() && root.isVisible());
  }

  void callers_waiting_when_the_window_goes_away_are_released() {
    ShellSandbox sandbox;
    auto root = std::make_unique<QMainWindow>();
    auto app = sandbox.make_window(*root, /*serve=*/false);
    std::atomic<int> returned{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
      callers.emplace_back([&] {
        service::hook_log("wartet");
        ++returned;
      });
    }
    // The GUI thread runs no events, so the calls cannot have run yet.
    QTest::qSleep(200);
    // qSleep does not process events, unlike qWait, so none of the queued calls could have run.
    QCOMPARE(returned.load(), 0);
    // Destroying the AgentApp must release the four blocked callers; afterwards the hook has no
    // window to return.
    app.reset();
    for (auto& caller : callers) caller.join();
    QCOMPARE(returned.load(), 4);
    QVERIFY(!service::gui_instance());
  }
};

QTEST_MAIN(WindowHookTest)
#include "window_hook_test.moc"
