// The Auto Start box and the self-registration at start, on an autostart
// store kept in memory (the stores themselves are tested in tests/platform
// and, for the Run key, under Wine).
#include <fstream>
#include <sstream>

#include <QCheckBox>
#include <QtTest>

#include "settings/config.h"
#include "shell/installed_run.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::Settings;
using kirna::testing::log_messages;
using kirna::testing::ShellSandbox;

namespace {

// Logged only when start-up writes this program's path into the store; the table's logged column
// and the failure test check for it.
const QString kRegisteredLine = "Auto Start Linux dipasang (agent ikut menyala saat PC dinyalakan).";

// Reads config.ini from the sandbox folder as one string so a test can look for a written key and
// value such as autostart = ya.
std::string config_text(const ShellSandbox& sandbox) {
  std::ifstream in(sandbox.dir() / "config.ini");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class AutostartTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the Auto Start setting, whether the run counts as installed, the registered
  // path before and the one expected after, whether the box ends ticked and whether the success
  // line is logged. For instance, off with /old/x registered leaves that entry alone yet ticks the
  // box, and a development build does not register even with the setting on.
  void registration_at_start_data() {
    QTest::addColumn<bool>("auto_start");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("before");  // "" none, "self", or another path
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("logged");
    QTest::newRow("on, absent: registers") << true << true << "" << "self" << true << true;
    QTest::newRow("on, moved folder: rewrites") << true << true << "/old/kirna-print-agent" << "self" << true << true;
    QTest::newRow("on, already this path: nothing") << true << true << "self" << "self" << true << false;
    QTest::newRow("on, development build: nothing") << true << false << "" << "" << false << false;
    QTest::newRow("off, another path: box shows it") << false << true << "/old/x" << "/old/x" << true << false;
    QTest::newRow("off, absent: nothing") << false << true << "" << "" << false << false;
  }
  void registration_at_start() {
    QFETCH(bool, auto_start);
    QFETCH(bool, installed);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, box);
    QFETCH(bool, logged);
    ShellSandbox sandbox;
    // Turns a table cell into a store entry: empty is no entry, self is the sandbox program,
    // anything else is taken as a literal path.
    auto path_of = [&](const QString& text) -> std::optional<std::filesystem::path> {
      if (text.isEmpty()) return std::nullopt;
      return text == "self" ? sandbox.program() : std::filesystem::path(text.toStdString());
    };
    // The setting and the store entry are put in place before the window is built, because the
    // checks after make_window expect the registration to have run already.
    CFG.set(&Settings::AUTO_START, auto_start);
    sandbox.autostart->registered = path_of(before);
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false, installed);
    QCOMPARE(sandbox.autostart->registered, path_of(after));
    QCOMPARE(app->autostart_var->isChecked(), box);
    QCOMPARE(log_messages(*app).contains(kRegisteredLine), logged);
  }

  void failed_registration_is_logged_without_the_success_line() {
    ShellSandbox sandbox;
    // Makes store writes fail, so the start-up registration logs the error line instead of the
    // success line while the box still shows ticked.
    sandbox.autostart->fail_writes = true;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false, /*installed=*/true);
    QCOMPARE(log_messages(*app),
             (QStringList{"🚀 Agent Started.", "Registry Error: Access is denied. (5)"}));
    QVERIFY(app->autostart_var->isChecked());
  }

  // Starts with this program registered so the box is ticked; each click must change the store,
  // the setting in memory and config.ini, where the setting is written as ya or tidak.
  void box_click_writes_the_store_then_the_setting() {
    ShellSandbox sandbox;
    sandbox.autostart->registered = sandbox.program();
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    QVERIFY(app->autostart_var->isChecked());

    app->autostart_var->click();  // off
    QVERIFY(!sandbox.autostart->registered);
    QVERIFY(!CFG.get(&Settings::AUTO_START));
    QVERIFY2(config_text(sandbox).find("autostart = tidak") != std::string::npos, config_text(sandbox).c_str());

    app->autostart_var->click();  // on again
    QCOMPARE(sandbox.autostart->registered, std::optional(sandbox.program()));
    QVERIFY(CFG.get(&Settings::AUTO_START));
    QVERIFY(config_text(sandbox).find("autostart = ya") != std::string::npos);
  }

  void box_click_on_a_refusing_store_logs_and_still_stores_the_setting() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/false);
    // Set only after the window is made so the start-up pass is unaffected; clear_log then leaves
    // just the lines the click produces.
    sandbox.autostart->fail_writes = true;
    app->clear_log();
    app->autostart_var->click();  // the user ticks it
    QCOMPARE(log_messages(*app), QStringList{"Registry Error: Access is denied. (5)"});
    QVERIFY(app->autostart_var->isChecked());  // keeps what the user gave it
    QVERIFY(CFG.get(&Settings::AUTO_START));
    QVERIFY(config_text(sandbox).find("autostart = ya") != std::string::npos);
  }

  // An empty marker file written next to the program is what turns the run into an installed one.
  void installed_run_is_told_by_the_marker_beside_the_program() {
    ShellSandbox sandbox;
    QVERIFY(!kirna::shell::installed_run(sandbox.program()));
    std::ofstream(sandbox.dir() / kirna::shell::kInstalledMarker) << "";
    QVERIFY(kirna::shell::installed_run(sandbox.program()));
  }
};

QTEST_MAIN(AutostartTest)
#include "autostart_test.moc"
