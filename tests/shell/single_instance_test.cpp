// One agent per port: a second start shows the running window and ends with
// 0; an older agent that cannot show its window gets the warning; an agent
// that hangs lets the new one start. The second agent is the built program,
// started as its own process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <httplib.h>

#include "settings/config.h"
#include "shell/single_instance.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::Settings;
using kirna::testing::ShellSandbox;

namespace {

// A loopback port whose connections are accepted by the system and never
// answered.
class SilentPort {
 public:
  SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd_, 16);
    socklen_t length = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// A small agent of an earlier kind on a free loopback port.
class OldAgent {
 public:
  explicit OldAgent(std::string health, int tampilkan_status = 404) {
    server_.Get("/health", [health](const httplib::Request&, httplib::Response& res) {
      res.set_content(health, "application/json");
    });
    if (tampilkan_status != 404) {
      server_.Post("/tampilkan", [tampilkan_status](const httplib::Request&, httplib::Response& res) {
        res.status = tampilkan_status;
      });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~OldAgent() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_;
  std::thread thread_;
};

// The built agent, copied into its own folder with a config.ini for `port`,
// started with a window (offscreen).
class SecondAgent {
 public:
  explicit SecondAgent(int port) {
    const std::filesystem::path dir = temp_.path().toStdString();
    std::filesystem::copy_file(KIRNA_AGENT_BINARY, dir / "kirna-print-agent");
    std::filesystem::create_directories(dir / "spool" / "Kasir");
    std::ofstream(dir / "config.ini") << "[DEFAULT]\nagentport = " << port << "\nautostart = tidak\n";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KIRNA_SPOOLER", QString::fromStdString("folder:" + (dir / "spool").string()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(temp_.path());
    process.start(QString::fromStdString((dir / "kirna-print-agent").string()), {});
  }
  ~SecondAgent() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();  // our own child, by its id
      process.waitForFinished(5000);
    }
  }
  QProcess process;

 private:
  QTemporaryDir temp_;
};

QString warning_for(int port) {
  std::optional<QString> text;
  QPointer<QTimer> poller = kirna::testing::when_modal([&text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QString("Kirna Print Agent"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  CFG.set(&Settings::PORT, std::int64_t{port});
  const bool running = kirna::shell::agent_sudah_jalan();
  delete poller;
  if (!running) return "(no agent found)";
  return text.value_or("(no warning)");
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void second_start_brings_the_running_window_forward_and_ends_with_zero() {
    ShellSandbox sandbox;
    QMainWindow root;
    auto app = sandbox.make_window(root, /*serve=*/true);
    root.showMinimized();
    QVERIFY(app->serving());

    SecondAgent second(sandbox.port());
    QVERIFY(second.process.waitForStarted(10000));
    // The running window serves the second start's requests meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(second.process.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(root.isVisible() && !root.isMinimized(), 5000);
  }

  void agent_that_cannot_show_its_window_gets_the_warning_data() {
    QTest::addColumn<QString>("health");
    QTest::addColumn<int>("tampilkan");
    QTest::addColumn<QString>("which");
    QTest::newRow("no version, no /tampilkan") << R"({"ok": true})" << 404 << "versi lama";
    QTest::newRow("a version, /tampilkan fails") << R"({"ok": 1, "version": "1.3.0"})" << 500 << "versi 1.3.0";
  }
  void agent_that_cannot_show_its_window_gets_the_warning() {
    QFETCH(QString, health);
    QFETCH(int, tampilkan);
    QFETCH(QString, which);
    ShellSandbox sandbox;
    OldAgent old(health.toStdString(), tampilkan);
    QCOMPARE(warning_for(old.port()),
             QString("Print Agent %1 masih berjalan di port %2.\n\nTutup dulu agent lama itu (klik kanan ikonnya / "
                     "tombol X), lalu buka lagi agent ini.")
                 .arg(which)
                 .arg(old.port()));
  }

  void what_is_not_an_agent_lets_this_one_start_data() {
    QTest::addColumn<QString>("health");
    QTest::newRow("ok false") << R"({"ok": false, "version": "1.4.0"})";
    QTest::newRow("not JSON") << "<html>router</html>";
    QTest::newRow("array") << R"([{"ok": true}])";
  }
  void what_is_not_an_agent_lets_this_one_start() {
    QFETCH(QString, health);
    ShellSandbox sandbox;
    OldAgent other(health.toStdString(), 200);
    QCOMPARE(warning_for(other.port()), QString("(no agent found)"));
  }

  void hanging_agent_lets_the_new_process_start_its_own_window() {
    SilentPort hanging;
    ShellSandbox sandbox;
    const auto started = std::chrono::steady_clock::now();
    QCOMPARE(warning_for(hanging.port()), QString("(no agent found)"));
    QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(5));

    // The real program: past the 1.5 s limit it builds its window and runs on
    // (its server cannot listen), where a second start would have ended.
    SecondAgent second(hanging.port());
    QVERIFY(second.process.waitForStarted(10000));
    QVERIFY(!second.process.waitForFinished(5000));
    QCOMPARE(second.process.state(), QProcess::Running);
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
