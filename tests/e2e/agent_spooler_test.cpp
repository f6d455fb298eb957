// KIRNA_SPOOLER through the built agent: which spooler answers /printers,
// and the folder spooler's file contract as demos and outside checks see it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "e2e/harness/agent_process.h"
#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/temp_dir.h"
#include "e2e/harness/wait.h"

namespace kirna::e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class AgentSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    cupsd.add_raw_queue("kasir-cups", printer.port());
    cupsd.add_raw_queue("bar-cups", printer.port());
    fs::create_directories(folder.path() / "kasir");
    fs::create_directories(folder.path() / "dapur");
  }

  static json get_printers(const AgentProcess& agent) {
    httplib::Client client(agent.host(), agent.port());
    auto res = client.Get("/printers");
    if (!res) return json{{"error", "no answer"}};
    return json::parse(res->body, nullptr, false);
  }

  PrivateCupsd cupsd;
  CaptureServer printer;
  TempDir folder{"kirna-folder-"};
};

struct Choice {
  std::string label;
  std::optional<std::string> value;  // "<folder>" stands for the test's folder
  std::vector<std::string> printers;
  std::string warning;               // expected in the agent's output, "" for none
};

class AgentSpoolerChoice : public AgentSpooler, public ::testing::WithParamInterface<Choice> {};

TEST_P(AgentSpoolerChoice, PrintersComeFromTheChosenSpooler) {
  const Choice& c = GetParam();
  AgentOptions options;
  if (c.value) {
    std::string value = *c.value == "folder:<folder>" ? "folder:" + folder.path().string() : *c.value;
    options.env["KIRNA_SPOOLER"] = value;
  } else {
    options.env["KIRNA_SPOOLER"] = std::nullopt;
  }
  AgentProcess agent(options);

  EXPECT_EQ(get_printers(agent), json({{"printers", c.printers}}));
  if (!c.warning.empty()) {
    EXPECT_TRUE(agent.wait_for_output(c.warning)) << "no line about " << c.warning;
  }
}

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
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::vector<std::pair<std::string, std::string>> prints{{"Nota 1/2", all}, {"Nota 1/2", "kedua"}};
  for (const auto& [title, bytes] : prints) {
    json body{{"printer_name", "kasir"}, {"bytes_b64", base64(bytes)}, {"doc_title", title}};
    auto res = client.Post("/print-bytes", body.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
  }

  const fs::path dir = folder.path() / "kasir";
  EXPECT_EQ(files_in(dir),
            (std::vector<std::string>{"000001-KirnaPOS Nota 1_2.prn", "000002-KirnaPOS Nota 1_2.prn"}));
  EXPECT_TRUE(read_file(dir / "000001-KirnaPOS Nota 1_2.prn") == all);
  EXPECT_EQ(read_file(dir / "000002-KirnaPOS Nota 1_2.prn"), "kedua");
}

}  // namespace
}  // namespace kirna::e2e
