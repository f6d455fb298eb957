// The exit from the tray menu: the PIN or the yes/no confirmation, and a
// confirmed exit that ends a real process with code 0 while a print request
// is still being served.
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <httplib.h>

#include "settings/config.h"
#include "shell/exit_prompt.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::Settings;
using kirna::testing::ShellSandbox;
using kirna::testing::when_modal;

namespace {

// Types `pin` into the PIN dialog and presses OK (or Cancel); then runs
// `after`, which may wait for the next box.
void answer_pin(const QString& pin, bool ok = true, std::function<void()> after = {}) {
  when_modal([pin, ok, after](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Keluar dari Agent"));
    auto* entry = dialog->findChild<QLineEdit*>();
    QVERIFY(entry);
    QCOMPARE(entry->echoMode(), QLineEdit::Password);
    QTest::keyClicks(entry, pin);
    if (ok) {
      dialog->accept();
    } else {
      dialog->reject();
    }
    if (after) after();
  });
}

// Presses `button` on the next message box, after checking its texts.
void answer_box(QMessageBox::StandardButton button, const QString& title, const QString& text,
                QString* seen_text = nullptr) {
  when_modal([=](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    if (seen_text) *seen_text = box->text();
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->text(), text);
    box->button(button)->click();
  });
}

const QString kConfirmText =
    "Selama Print Agent tertutup, struk dan invoice TIDAK akan tercetak.\n\nYakin menutup Print Agent?";

// The child process of the in-flight test: a window on a port with one
// route that holds its request; once the request is in, the exit is asked
// for and confirmed.
int run_exit_child(int argc, char** argv) {
  QApplication application(argc, argv);
  ShellSandbox sandbox;
  QMainWindow root;
  kirna::shell::AgentApp* window = nullptr;
  sandbox.routes.add_route({"POST"}, "/slow", [&window](const kirna::service::Request&) {
    QMetaObject::invokeMethod(window, [&window] { window->minta_keluar(); }, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    return kirna::service::Reply{200, R"({"ok": true})", "application/json", {}};
  });
  kirna::shell::ShellOptions options;
  options.service = &sandbox.routes;
  options.installed = false;
  kirna::shell::AgentApp app(root, std::move(options));  // exits for real
  window = &app;
  root.show();
  when_modal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); }, 60000);
  std::cout << "port " << sandbox.port() << std::endl;
  application.exec();
  return 3;  // not reached when the exit ends the process
}

}  // namespace

class ExitTest : public QObject {
  Q_OBJECT

 private slots:
  void pin_comparison_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact") << "Kasir42" << true;
    QTest::newRow("blanks around") << "  Kasir42 " << true;
    QTest::newRow("tab and line break around") << "\tKasir42\n" << true;
    QTest::newRow("other letter case") << "kasir42" << false;
    QTest::newRow("blank inside") << "Kasir 42" << false;
    QTest::newRow("prefix") << "Kasir4" << false;
    QTest::newRow("empty") << "" << false;
  }
  void pin_comparison() {
    QFETCH(QString, entered);
    QFETCH(bool, matches);
    QCOMPARE(kirna::shell::pin_matches(entered, "Kasir42"), matches);
  }

  void right_pin_with_blanks_ends_the_process_with_zero() {
    ShellSandbox sandbox;
    CFG.set(&Settings::PIN_KELUAR, std::string("Kasir42"));
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    answer_pin("  Kasir42  ");
    app->minta_keluar();
    QCOMPARE(sandbox.exit_code, std::optional<int>(0));
  }

  void pin_in_other_case_is_refused() {
    ShellSandbox sandbox;
    CFG.set(&Settings::PIN_KELUAR, std::string("Kasir42"));
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    answer_pin("KASIR42", true, [] { answer_box(QMessageBox::Ok, "Keluar dari Agent", "PIN salah."); });
    app->minta_keluar();
    QVERIFY(!sandbox.exit_code);
    // A new attempt is allowed.
    answer_pin("Kasir42");
    app->minta_keluar();
    QCOMPARE(sandbox.exit_code, std::optional<int>(0));
  }

  void cancel_keeps_the_agent_running_with_its_window_shown() {
    ShellSandbox sandbox;
    CFG.set(&Settings::PIN_KELUAR, std::string("Kasir42"));
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    root.showMinimized();
    answer_pin("Kasir42", /*ok=*/false);
    app->minta_keluar();
    QVERIFY(!sandbox.exit_code);
    QVERIFY(root.isVisible() && !root.isMinimized());
  }

  void without_pin_no_keeps_running_and_yes_ends() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    answer_box(QMessageBox::No, "Keluar dari Agent", kConfirmText);
    app->minta_keluar();
    QVERIFY(!sandbox.exit_code);
    answer_box(QMessageBox::Yes, "Keluar dari Agent", kConfirmText);
    app->minta_keluar();
    QCOMPARE(sandbox.exit_code, std::optional<int>(0));
  }

  void confirmed_exit_ends_a_real_process_while_a_request_is_served() {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--exit-child"});
    QVERIFY(child.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
    const QString line = QString::fromUtf8(child.readLine()).trimmed();
    QVERIFY2(line.startsWith("port "), qPrintable(line));
    const int port = line.mid(5).toInt();

    const auto started = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto res = client.Post("/slow", "", "application/json");
    const auto waited = std::chrono::steady_clock::now() - started;
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(!res, "the request in flight got an answer");  // the process ended under it
    QVERIFY(waited < std::chrono::seconds(20));           // its handler was still sleeping
  }
};

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--exit-child") return run_exit_child(argc, argv);
  QApplication application(argc, argv);
  ExitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "exit_test.moc"
