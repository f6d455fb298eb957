// The built agent, headless, printing client-made bytes through /print-bytes
// and listing printers through /printers: against a private cupsd whose raw
// queues deliver to a capture server, and against the folder spooler.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness/agent_process.h"
#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/temp_dir.h"
#include "e2e/harness/wait.h"

namespace kirna::e2e {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// 00, ESC @, text, FF, FF byte, ESC d, GS V: the bytes that text handling
// would be most likely to damage. Base64 of them below.
const std::string kBytes("\x00\x1b@Kirna\x0c\xff\x1b" "d\x03\x1dV\x00", 16);
// The test sends this text and compares the delivered bytes with kBytes, so the two must always
// encode the same data. kBytes is built with an explicit length of 16 because it starts with a NUL
// byte; without the count the string would end there.
const std::string kBytesB64 = "ABtAS2lybmEM/xtkAx1WAA==";

// Reads what the folder spooler left in one queue directory. Only names ending in ".prn" that do
// not start with a dot are kept, and the paths are sorted before reading. The folder spooler names
// files with a zero-padded counter such as "000001-", so name order is the order of arrival.
std::vector<std::string> folder_documents(const fs::path& queue_dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(queue_dir)) {
    const std::string name = e.path().filename().string();
    if (name.front() != '.' && name.ends_with(".prn")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> docs;
  // Each entry holds the full contents of one file, so a test can compare the exact bytes
  // delivered.
  for (const auto& f : files) docs.push_back(read_file(f));
  return docs;
}

// One spooler backend for the agent: how to start it with two queues,
// "dapur" and "kasir", and how to read what reached "kasir".
class Backend {
 public:
  virtual ~Backend() = default;
  // The variables that point the agent at this backend. SetUp passes them to the agent, so the
  // backend must exist before the agent starts.
  virtual EnvChanges env() const = 0;
  // Blocks until at least `count` documents have reached "kasir", then returns all of them in
  // arrival order.
  virtual std::vector<std::string> wait_for_kasir_documents(size_t count) = 0;
  // Does nothing by default. Only CupsBackend overrides it, which is why the stopped-queue test
  // runs only with CUPS.
  virtual void stop_kasir() {}
};

class CupsBackend : public Backend {
 public:
  CupsBackend() {
    // Both queues deliver to the same capture server. The tests only print to "kasir", so every
    // document the server captures came from that queue.
    cupsd_.add_raw_queue("kasir", printer_.port());
    cupsd_.add_raw_queue("dapur", printer_.port());
  }
  EnvChanges env() const override {
    // client_env points the agent's libcups at the private scheduler, and KIRNA_SPOOLER chooses
    // the CUPS spooler.
    EnvChanges env = cupsd_.client_env();
    env["KIRNA_SPOOLER"] = "cups";
    return env;
  }
  std::vector<std::string> wait_for_kasir_documents(size_t count) override { return printer_.wait_for(count); }
  void stop_kasir() override { cupsd_.stop_queue("kasir"); }

 private:
  PrivateCupsd cupsd_;
  CaptureServer printer_;
};

class FolderBackend : public Backend {
 public:
  FolderBackend() {
    // The queue directories must exist before the agent starts. /printers is expected to report
    // exactly these two.
    fs::create_directory(dir_.path() / "kasir");
    fs::create_directory(dir_.path() / "dapur");
  }
  EnvChanges env() const override { return {{"KIRNA_SPOOLER", "folder:" + dir_.path().string()}}; }
  std::vector<std::string> wait_for_kasir_documents(size_t count) override {
    // Polls for up to 10 s, then reads the folder once more. On timeout it returns whatever is
    // there, and the caller's size assertion fails.
    poll_until([&] { return folder_documents(dir_.path() / "kasir").size() >= count; }, 10s);
    return folder_documents(dir_.path() / "kasir");
  }

 private:
  TempDir dir_{"kirna-folder-spool-"};
};

class AgentRawTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Any parameter other than "cups" selects the folder backend.
    if (GetParam() == "cups") {
      backend_ = std::make_unique<CupsBackend>();
    } else {
      backend_ = std::make_unique<FolderBackend>();
    }
    AgentOptions options;
    // PrinterStruk=kasir makes "kasir" the target for requests without printer_name. The tests at
    // 130 and 158 depend on this.
    options.settings = {{"PrinterStruk", "kasir"}};
    options.env = backend_->env();
    agent_ = std::make_unique<AgentProcess>(options);
    client_ = std::make_unique<httplib::Client>(agent_->host(), agent_->port());
    // A 30 s read limit lets a slow spool finish but still ends a request that never gets an
    // answer.
    client_->set_read_timeout(30, 0);
  }

  struct Answer {
    int status = 0;
    Json body;
  };
  // Returns status 0 and a null body when no response arrives. The body is parsed without
  // exceptions, so a body that is not JSON becomes a discarded value and the assertions fail
  // instead of the test throwing.
  Answer print_bytes(const Json& body) {
    auto res = client_->Post("/print-bytes", body.dump(), "application/json");
    if (!res) return {};
    return {res->status, Json::parse(res->body, nullptr, false)};
  }

  // Members are destroyed in reverse order: the client first, then the agent, then the backend.
  // The agent therefore stops before the spooler it uses goes away.
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<AgentProcess> agent_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_P(AgentRawTest, PrintersListsTheQueues) {
  auto res = client_->Get("/printers");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The list comes back sorted by name, with both queues of whichever backend is running.
  EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"printers":["dapur","kasir"]})"));
}

TEST_P(AgentRawTest, PrintBytesDeliversExactlyTheDecodedBytes) {
  const Answer a = print_bytes({{"bytes_b64", kBytesB64}, {"doc_title", "Nota 15"}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, Json::parse(R"({"status":"success"})"));

  const auto docs = backend_->wait_for_kasir_documents(1);
  ASSERT_EQ(docs.size(), 1u);
  // Uses == instead of EXPECT_EQ, so a failure prints only the size and not the raw control bytes.
  EXPECT_TRUE(docs[0] == kBytes) << "got " << docs[0].size() << " bytes";

  // "16 byte" is the length of kBytes. The regex then checks that the line is exactly a [hh:mm:ss]
  // timestamp followed by this text.
  const auto line = agent_->wait_for_output("🖨️ Nota 15 -> kasir · 16 byte");
  ASSERT_TRUE(line);
  EXPECT_TRUE(std::regex_match(*line, std::regex(R"(\[\d\d:\d\d:\d\d\] 🖨️ Nota 15 -> kasir · 16 byte)"))) << *line;
}

TEST_P(AgentRawTest, UnknownPrinterIsA500WithTheOpenPrinterFailure) {
  // "tidak-ada" is a queue in neither backend. The test expects the failure at OpenPrinter with
  // code 1801.
  const Answer a = print_bytes({{"printer_name", "tidak-ada"}, {"bytes_b64", kBytesB64}});
  EXPECT_EQ(a.status, 500);
  ASSERT_TRUE(a.body.is_object());
  EXPECT_EQ(a.body["status"], "error");
  const std::string message = a.body["message"];
  // The message has the form "(code, 'function', 'text')". Only the code and function are checked,
  // because the text depends on the backend.
  EXPECT_TRUE(message.starts_with("(1801, 'OpenPrinter', '")) << message;
  // The agent also logs the same message after "❌ Error: ".
  EXPECT_TRUE(agent_->wait_for_output("❌ Error: " + message));
}

// Only CUPS queues can be stopped.
class AgentRawCupsTest : public AgentRawTest {};

TEST_P(AgentRawCupsTest, StoppedQueueIsReportedAsNotReady) {
  // The queue accepts the open but is stopped. The failure is expected at StartDocPrinter with
  // code 21, not at OpenPrinter.
  backend_->stop_kasir();
  const Answer a = print_bytes({{"bytes_b64", kBytesB64}});
  EXPECT_EQ(a.status, 500);
  ASSERT_TRUE(a.body.is_object());
  const std::string message = a.body["message"];
  // Code 21 is the class PRINTER_OFFLINE for the print API.
  EXPECT_TRUE(message.starts_with("(21, 'StartDocPrinter', '")) << message;
}

// This suite has only the "cups" value, and the name generator makes it the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Spoolers, AgentRawCupsTest, ::testing::Values("cups"),
                         [](const auto& info) { return info.param; });

TEST_P(AgentRawTest, BadInputIsRefusedAndTheAgentServesOn) {
  // A three-character value cannot be padded base64, so it is refused with 400 before anything
  // reaches a spooler.
  EXPECT_EQ(print_bytes({{"bytes_b64", "YWJ"}}).status, 400);
  auto res = client_->Post("/print-bytes", "{not json", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);  // not JSON counts as no body: nothing to print
  // After both refusals the agent must still answer /health.
  auto health = client_->Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// The parameter is used as the test-name suffix, so each test appears as …/cups and …/folder.
INSTANTIATE_TEST_SUITE_P(Spoolers, AgentRawTest, ::testing::Values("cups", "folder"),
                         [](const auto& info) { return info.param; });

TEST(AgentHeadless, SecondAgentOnATakenPortSaysSoAndExitsWithAFailureCode) {
  TempDir spool{"kirna-folder-spool-"};
  AgentOptions options;
  // The folder spooler needs no scheduler, so this test runs without a cupsd.
  options.env = {{"KIRNA_SPOOLER", "folder:" + spool.path().string()}};
  AgentProcess first(options);

  // A second copy with the same port: it cannot bind, says so in one line
  // and ends with a failure code, so a service manager sees it.
  TempDir app;
  // The second copy runs from its own directory, so it reads a config.ini that sets agentport to
  // the port the first agent already holds.
  fs::copy_file(AgentProcess::binary(), app.path() / "kirna-print-agent");
  write_file(app.path() / "config.ini", "[DEFAULT]\nagentport = " + std::to_string(first.port()) + "\n");
  EnvChanges env = options.env;
  // DISPLAY is removed and --headless is passed, so the second copy starts with no display at all.
  env["DISPLAY"] = std::nullopt;
  ChildProcess second({(app.path() / "kirna-print-agent").string(), "--headless"}, {env, app.path(), {}});
  const std::string port_line = "❌ Port " + std::to_string(first.port()) + " tidak bisa dipakai";
  const auto line =
      second.wait_for_line([&](const std::string& l) { return l.find(port_line) != std::string::npos; }, 15s);
  ASSERT_TRUE(line) << "no line about the port";
  const std::optional<int> status = second.wait_exit(15s);
  ASSERT_TRUE(status) << "still running without a service";
  // The process must end by itself with exit code 2. A wait_exit that times out means it stayed
  // running.
  EXPECT_EQ(second.status_text(), "exit 2");
  const std::vector<std::string> output = second.finished_output();
  // The port line must appear exactly once in the finished output.
  EXPECT_EQ(std::count_if(output.begin(), output.end(),
                          [&](const std::string& l) { return l.find(port_line) != std::string::npos; }),
            1);

  // The first one still answers.
  httplib::Client client(first.host(), first.port());
  // The failed second start must not have disturbed the first agent.
  auto res = client.Get("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace kirna::e2e
