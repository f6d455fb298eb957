// KIRNA_SPOOLER through the built agent: which spooler answers /printers,
// the folder spooler's file contract as demos and outside checks see it, and
// the CUPS spooler's time limit when the scheduler does not answer.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>

#include "e2e/harness/agent_process.h"
#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/silent_server.h"
#include "e2e/harness/temp_dir.h"
#include "e2e/harness/wait.h"

namespace kirna::e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Base64 through OpenSSL. EVP_EncodeBlock writes 4 characters per started group of 3 bytes, plus a
// terminating NUL, so the buffer reserves one extra byte. Resizing to the returned count drops
// that NUL. For example, the 7 bytes "\x1b@struk" give (7+2)/3 = 3 groups, a 13-byte buffer, and n
// = 12.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Lists every name, hidden ones included, in sorted order, so a test sees the folder's exact
// contents.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class AgentSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both spoolers are prepared in every test. The CUPS queues end in "-cups" and the folder
    // queues are dapur and kasir, so the names /printers returns show which spooler answered.
    cupsd.add_raw_queue("kasir-cups", printer.port());
    cupsd.add_raw_queue("bar-cups", printer.port());
    fs::create_directories(folder.path() / "kasir");
    fs::create_directories(folder.path() / "dapur");
  }

  static json get_printers(const AgentProcess& agent) {
    httplib::Client client(agent.host(), agent.port());
    auto res = client.Get("/printers");
    // No response becomes a recognisable object, and a body that is not JSON becomes a discarded
    // value. Either way EXPECT_EQ fails with something readable instead of the test throwing.
    if (!res) return json{{"error", "no answer"}};
    return json::parse(res->body, nullptr, false);
  }

  PrivateCupsd cupsd;
  CaptureServer printer;
  TempDir folder{"kirna-folder-"};
};

struct Choice {
  std::string label;
  // nullopt removes the variable from the agent's environment; it does not set it to an empty
  // string.
  std::optional<std::string> value;  // "<folder>" stands for the test's folder
  std::vector<std::string> printers;
  std::string warning;               // expected in the agent's output, "" for none
};

class AgentSpoolerChoice : public AgentSpooler, public ::testing::WithParamInterface<Choice> {};

TEST_P(AgentSpoolerChoice, PrintersComeFromTheChosenSpooler) {
  const Choice& c = GetParam();
  AgentOptions options;
  if (c.value) {
    // Only the exact value "folder:<folder>" is replaced with the real temporary path. Other
    // values pass through unchanged.
    std::string value = *c.value == "folder:<folder>" ? "folder:" + folder.path().string() : *c.value;
    options.env["KIRNA_SPOOLER"] = value;
  } else {
    options.env["KIRNA_SPOOLER"] = std::nullopt;
  }
  AgentProcess agent(options);

  // The expected printers are written in sorted order, which is the order /printers returns.
  EXPECT_EQ(get_printers(agent), json({{"printers", c.printers}}));
  if (!c.warning.empty()) {
    EXPECT_TRUE(agent.wait_for_output(c.warning)) << "no line about " << c.warning;
  }
}

// The "Unset" and "Unknown" cases both expect the CUPS queues. The unknown value "lpr" must also
// produce an output line containing "KIRNA_SPOOLER=lpr".
INSTANTIATE_TEST_SUITE_P(
    Values, AgentSpoolerChoice,
    ::testing::Values(Choice{"Unset", std::nullopt, {"bar-cups", "kasir-cups"}, ""},
                      Choice{"Cups", "cups", {"bar-cups", "kasir-cups"}, ""},
                      Choice{"Folder", "folder:<folder>", {"dapur", "kasir"}, ""},
                      Choice{"Unknown", "lpr", {"bar-cups", "kasir-cups"}, "KIRNA_SPOOLER=lpr"}),
    [](const ::testing::TestParamInfo<Choice>& info) { return info.param.label; });

TEST_F(AgentSpooler, FolderSpoolerKeepsEachPrintBytesDocumentUnderItsNumberAndTitle) {
  AgentOptions options;
  options.env["KIRNA_SPOOLER"] = "folder:" + folder.path().string();
  AgentProcess agent(options);
  httplib::Client client(agent.host(), agent.port());

  std::string all;
  // Every byte value 0–255, so the file must hold the decoded bytes unchanged.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Both documents use the same title, so only the counter keeps the files apart. The title's "/"
  // must not create a subdirectory.
  const std::vector<std::pair<std::string, std::string>> prints{{"Nota 1/2", all}, {"Nota 1/2", "kedua"}};
  for (const auto& [title, bytes] : prints) {
    json body{{"printer_name", "kasir"}, {"bytes_b64", base64(bytes)}, {"doc_title", title}};
    auto res = client.Post("/print-bytes", body.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
  }

  const fs::path dir = folder.path() / "kasir";
  // Each file name is "<6-digit counter>-KirnaPOS <title>.prn", with "/" in the title replaced by
  // "_". The counter starts at 000001 for this queue.
  EXPECT_EQ(files_in(dir),
            (std::vector<std::string>{"000001-KirnaPOS Nota 1_2.prn", "000002-KirnaPOS Nota 1_2.prn"}));
  EXPECT_TRUE(read_file(dir / "000001-KirnaPOS Nota 1_2.prn") == all);
  EXPECT_EQ(read_file(dir / "000002-KirnaPOS Nota 1_2.prn"), "kedua");
}

// A CUPS_SERVER that accepts connections and never answers: /print-bytes
// and a /drawer sent while it waits both fail with TIMEOUT after the time
// limit (1 s here), the drawer after waiting its turn for the print lock,
// instead of holding their clients for minutes.
TEST(AgentUnansweringScheduler, PrintBytesAndDrawerFailWithTimeoutWithinTheLimit) {
  // Accepts connections and never replies, so every libcups request to it can only end by a time
  // limit.
  SilentServer scheduler;
  AgentOptions options;
  // The ApiToken setting is needed because the /drawer call below sends X-Api-Token. The print
  // call sends no token.
  options.settings = {{"PrinterStruk", "kasir"}, {"ApiToken", "e2e-token"}};
  // KIRNA_CUPS_TIMEOUT_MS=1000 gives each scheduler call a limit of 1 s.
  options.env = {{"KIRNA_SPOOLER", "cups"}, {"CUPS_SERVER", scheduler.address()}, {"KIRNA_CUPS_TIMEOUT_MS", "1000"}};
  AgentProcess agent(options);

  using Clock = std::chrono::steady_clock;
  struct Answer {
    int status = 0;
    json body;
    Clock::duration took{};
  };
  // Each call runs on its own thread and returns a future. path, body and token are captured by
  // copy because the lambda's parameters end when post returns. The agent is captured by reference
  // and stays alive until both futures are read.
  auto post = [&](const std::string& path, const json& body, bool token) {
    return std::async(std::launch::async, [&, path, body, token] {
      httplib::Client client(agent.host(), agent.port());
      // A 120 s read limit keeps the client from giving up first, so the timing checks below
      // decide the outcome.
      client.set_read_timeout(120, 0);
      httplib::Headers headers;
      if (token) headers.emplace("X-Api-Token", "e2e-token");
      const auto started = Clock::now();
      auto res = client.Post(path, headers, body.dump(), "application/json");
      Answer a;
      a.took = Clock::now() - started;
      if (res) {
        a.status = res->status;
        a.body = json::parse(res->body, nullptr, false);
      }
      return a;
    });
  };

  auto bytes = post("/print-bytes", json{{"bytes_b64", base64("\x1b@struk")}}, false);
  // The 200 ms pause lets the print request take the print lock before the drawer request arrives,
  // so the drawer has to wait its turn.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto drawer = post("/drawer", json::object(), true);
  const Answer b = bytes.get();
  const Answer d = drawer.get();

  const std::string timeout_text = "This operation returned because the timeout period expired.";
  EXPECT_EQ(b.status, 500) << b.body;
  EXPECT_EQ(b.body.value("status", ""), "error") << b.body;
  // rfind(prefix, 0) == 0 checks that the message starts with code 1460, OpenPrinter and the
  // timeout text.
  EXPECT_EQ(b.body.value("message", "").rfind("(1460, 'OpenPrinter', '" + timeout_text, 0), 0u) << b.body;

  // The drawer reports failure inside a 200 response. ok defaults to true in value(), so a missing
  // field also fails.
  EXPECT_EQ(d.status, 200) << d.body;
  EXPECT_EQ(d.body.value("ok", true), false) << d.body;
  ASSERT_TRUE(d.body.contains("error")) << d.body;
  EXPECT_EQ(d.body["error"].value("code", ""), "TIMEOUT") << d.body;
  EXPECT_NE(d.body["error"].value("message", "").find(timeout_text), std::string::npos) << d.body;

  // 1 s each, the drawer after the print's turn; libcups's own start-up and a
  // slow machine get the rest. Without the limit these took 61 s and 121 s.
  EXPECT_LT(b.took, std::chrono::seconds(6));
  EXPECT_LT(d.took, std::chrono::seconds(10));

  // The agent still serves.
  httplib::Client client(agent.host(), agent.port());
  auto health = client.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

}  // namespace
}  // namespace kirna::e2e
