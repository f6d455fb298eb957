// Start-up: first start in an empty directory, the user's file surviving a
// mistyped port or an unreadable file, and the built agent started from a
// copy in a fresh directory.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "settings/config.h"
#include "settings/printer_table.h"
#include "settings/startup.h"
#include "settings_fixture.h"

extern char** environ;

namespace kirna::settings {
namespace {

using testing::SettingsDirTest;

const std::regex kFirstStartFile(
    "\\[DEFAULT\\]\r\n"
    "cetaklogo = ya\r\ncetakppn = tidak\r\nppnrate = 11.0\r\nlogofile = logo.jpg\r\nlogowidth = 250\r\n"
    "agentport = 7778\r\nprinterstruk = \r\nprinterinvoice = \r\nwidthstruk = 42\r\nwidthinvoice = 80\r\n"
    "papersizeinvoice = FULL\r\nstartminimized = tidak\r\nprinterpdf = \r\nsumatrapath = \r\npdfengine = auto\r\n"
    "apitoken = [A-Za-z0-9_-]{24}\r\nprinterdapur = \r\nwidthdapur = 48\r\nmode = \r\npinkeluar = \r\n"
    "autostart = ya\r\n\r\n");

TEST_F(SettingsDirTest, FirstStartWritesDefaultsWithNewTokenAndSettlesMode) {
  const StartupReport report = startup_in(dir_);

  EXPECT_EQ(report.config, ConfigLoad::missing);
  EXPECT_TRUE(std::regex_match(read("config.ini"), kFirstStartFile)) << read("config.ini");
  Settings expected;
  expected.API_TOKEN = CFG.get(&Settings::API_TOKEN);
  expected.MODE = "erp";  // settled after the file was written
  EXPECT_EQ(CFG.snapshot(), expected);
  EXPECT_FALSE(exists("printers.json"));
}

TEST_F(SettingsDirTest, StartWithMistypedPortKeepsTheUsersFileAndToken) {
  const std::string file =
      "[DEFAULT]\r\nAgentPort = 7778x\r\nPrinterStruk = Kasir\r\nWidthStruk = 32\r\nApiToken = device-token\r\n"
      "PrinterDapur = Kitchen\r\nMode = resto\r\n";
  write("config.ini", file);
  write("printers.json", R"({"version": 1, "printers": [{"alias": "dapur", "printer": "Kitchen"}]})");

  EXPECT_EQ(startup_in(dir_).config, ConfigLoad::port_invalid);

  EXPECT_EQ(read("config.ini"), file);
  EXPECT_EQ(CFG.get(&Settings::API_TOKEN), "device-token");
  EXPECT_EQ(CFG.get(&Settings::PRINTER_STRUK), "Kasir");
  EXPECT_EQ(CFG.get(&Settings::WIDTH_STRUK), 32);
  EXPECT_EQ(CFG.get(&Settings::PORT), 7778);
  EXPECT_EQ(CFG.get(&Settings::MODE), "resto");
}

TEST_F(SettingsDirTest, StartWithMistypedPortAndNoTokenWritesTheUsersSettings) {
  write("config.ini", "[DEFAULT]\r\nAgentPort = 77 78\r\nPrinterStruk = Kasir\r\nWidthInvoice = 136\r\n");

  startup_in(dir_);

  const std::string text = read("config.ini");
  for (const char* line : {"\r\nprinterstruk = Kasir\r\n", "\r\nwidthinvoice = 136\r\n", "\r\nagentport = 7778\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find("\r\napitoken = " + CFG.get(&Settings::API_TOKEN) + "\r\n"), std::string::npos);
}

TEST_F(SettingsDirTest, StartWithUnreadableFileLeavesItAlone) {
  const std::string file = "[DEFAULT]\r\nPrinterStruk = Caf\xE9\r\n";  // not UTF-8
  write("config.ini", file);

  EXPECT_EQ(startup_in(dir_).config, ConfigLoad::unreadable);

  EXPECT_EQ(read("config.ini"), file);
  EXPECT_EQ(CFG.get(&Settings::API_TOKEN).size(), 24u);  // the API still has a token this run
}

TEST_F(SettingsDirTest, StartMigratesKitchenPrinterBeforeSettlingMode) {
  write("config.ini", "[DEFAULT]\r\nApiToken = t\r\nPrinterDapur = Kitchen\r\nWidthDapur = 100\r\n");

  startup_in(dir_);

  EXPECT_EQ(*resto_printers(), (PrinterTable{{"dapur", "Kitchen", 64, true}}));
  EXPECT_EQ(CFG.get(&Settings::MODE), "resto");
  EXPECT_TRUE(exists("printers.json"));
}

// The built agent, copied into a fresh directory, run headless.
// A loopback port that nothing listens on right now, so an agent started with
// it does not meet the first-start test's agent on the default port.
int unused_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  return port;
}

class AgentBinaryTest : public SettingsDirTest {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    SettingsDirTest::TearDown();
  }

  // Starts the copy with its standard output in stdout.txt.
  void spawn_agent() {
    const std::filesystem::path agent = path("kirna-print-agent");
    std::filesystem::copy_file(KIRNA_AGENT_BINARY, agent);
    const std::string out_path = path("stdout.txt").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = agent.string();
    std::string headless = "--headless";
    char* argv[] = {program.data(), headless.data(), nullptr};
    // Run from another directory: the agent must use its own, not the cwd.
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Waits up to 20 s for `text` in the agent's output.
  bool output_shows(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read("stdout.txt").find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return read("stdout.txt").find(text) != std::string::npos;
  }

  // Ends the agent with SIGTERM; true when it exited with status 0.
  bool stops_cleanly() {
    if (kill(pid_, SIGTERM) != 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return false;
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t pid_ = -1;
};

TEST_F(AgentBinaryTest, HeadlessFirstStartCreatesConfigAndStopsOnSigterm) {
  spawn_agent();
  ASSERT_TRUE(output_shows("Agent Started")) << read("stdout.txt");
  EXPECT_TRUE(std::regex_search(read("stdout.txt"), std::regex("(^|\n)\\[\\d\\d:\\d\\d:\\d\\d\\] 🚀 Agent Started")))
      << read("stdout.txt");
  EXPECT_TRUE(std::regex_match(read("config.ini"), kFirstStartFile)) << read("config.ini");
  EXPECT_FALSE(exists("printers.json"));
  EXPECT_TRUE(stops_cleanly());
}

// A printers.json value nested tens of thousands deep used to overflow the
// stack while the table was loaded, before the agent listened.
TEST_F(AgentBinaryTest, DeeplyNestedPrintersFileFallsBackWithItsWarning) {
  write("config.ini", "[DEFAULT]\r\nApiToken = t\r\nPrinterDapur = Kitchen\r\nAgentPort = " +
                         std::to_string(unused_port()) + "\r\n");
  write("printers.json", R"({"printers": [{"printer": "Bar", "alias": )" + std::string(60000, '[') +
                             std::string(60000, ']') + "}]}");
  spawn_agent();
  ASSERT_TRUE(output_shows("Agent Started")) << read("stdout.txt");
  EXPECT_TRUE(output_shows("⚠️ printers.json tidak terbaca: JSON bersarang lebih dari 512 tingkat")) << read("stdout.txt");
  EXPECT_TRUE(output_shows("mode resto")) << read("stdout.txt");  // the settings row stood in
  EXPECT_TRUE(stops_cleanly());
}

}  // namespace
}  // namespace kirna::settings
