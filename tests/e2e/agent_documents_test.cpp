// The built agent, headless, against a private cupsd whose raw queues
// deliver to a capture server: every kind of document arrives byte for byte
// as the renderers make it, and an unknown printer gets its replies and log
// lines.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "e2e/harness/agent_process.h"
#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "render/fixed_sequences.h"
#include "render/invoice.h"
#include "render/receipt.h"
#include "render/surat_jalan.h"
#include "render/ticket.h"
#include "settings/config.h"

namespace kirna::e2e {
namespace {

using nlohmann::json;

// The jobs API token. The agent gets it as ApiToken, and post() sends it in X-Api-Token only when
// asked, so the order endpoints are called without it and /print is called with it.
constexpr const char* kToken = "e2e-token-abc";

// One sale serves two cases: the receipt as it stands, and the invoice once "type" is set. One
// item name holds a non-ASCII letter, so the expected and printed bytes must agree on UTF-8 text
// too.
const json kSale = {{"noinvoice", "INV-100"}, {"tanggal", "01/02/2024"}, {"jam", "10:11"}, {"kasir", "Budi"},
                    {"toko", "Toko Maju"}, {"total", 152500}, {"tunai", 200000}, {"kembali", 47500},
                    {"items", {{{"nama", "Kopi susu"}, {"qty", 2}, {"harga", 75000}},
                               {{"nama", "Roti bakar é"}, {"qty", 1}, {"harga", 2500}}}}};
// A transfer with one whole and one fractional quantity (2.5).
const json kTransfer = {{"nobukti", "SJ-55"}, {"dari_cabang", "Pusat"}, {"ke_cabang", "Cabang Timur"},
                        {"items", {{{"nama", "Gula pasir"}, {"qty", 5}}, {{"nama", "Tepung"}, {"qty", 2.5}}}}};

// One cupsd, capture server and agent serve the whole suite. The tests share them and the document
// counter, so documents are counted across tests in run order.
class AgentDocuments : public ::testing::Test {
 protected:
  // Both raw queues deliver to the same capture server, so documents are told apart only by order
  // and bytes, not by queue. The "dapur" alias points at queue "kasir" with 32 columns.
  static void SetUpTestSuite() {
    cupsd_ = new PrivateCupsd();
    capture_ = new CaptureServer();
    cupsd_->add_raw_queue("kasir", capture_->port());
    cupsd_->add_raw_queue("invoice", capture_->port());
    AgentOptions options;
    options.settings = {{"PrinterStruk", "kasir"}, {"PrinterInvoice", "invoice"}, {"WidthStruk", "42"},
                        {"WidthInvoice", "80"},   {"CetakLogo", "tidak"},         {"ApiToken", kToken}};
    options.printers_json =
        R"({"version": 1, "printers": [{"alias": "dapur", "printer": "kasir", "cpl": 32, "enabled": true}]})";
    options.env = cupsd_->client_env();
    options.env["KIRNA_SPOOLER"] = "cups";
    agent_ = new AgentProcess(std::move(options));

    // The renderers read the same settings in this process.
    settings::Settings s;
    // Each field mirrors a key in options.settings above: 42 and 80 columns, no logo. If the two
    // disagree, the expected bytes differ from what the agent prints.
    s.PRINTER_STRUK = "kasir";
    s.PRINTER_INVOICE = "invoice";
    s.WIDTH_STRUK = 42;
    s.WIDTH_INVOICE = 80;
    s.CETAK_LOGO = false;
    settings::CFG.replace(s);
  }
  // Torn down in the reverse order of creation, agent first.
  static void TearDownTestSuite() {
    delete agent_;
    delete capture_;
    delete cupsd_;
  }

  // A fresh client per request, with a 30-second read timeout so a print request has time to
  // answer before the call fails.
  httplib::Client client() const {
    httplib::Client c(agent_->host(), agent_->port());
    c.set_read_timeout(30, 0);
    return c;
  }
  // Without a token by default; the body goes as the JSON dump with a JSON content type.
  httplib::Result post(const std::string& path, const json& body, bool token = false) const {
    httplib::Client c = client();
    httplib::Headers headers;
    if (token) headers.emplace("X-Api-Token", kToken);
    return c.Post(path, headers, body.dump(), "application/json");
  }
  // The next document that reaches the printer.
  std::string next_document() {
    // Pre-incrementing the suite-wide counter makes each call wait for one more document than the
    // last. When fewer arrive, the placeholder text fails the comparison instead of indexing past
    // the end.
    const auto docs = capture_->wait_for(++expected_documents_);
    if (docs.size() < expected_documents_) return "<no document arrived>";
    return docs[expected_documents_ - 1];
  }

  static PrivateCupsd* cupsd_;
  static CaptureServer* capture_;
  static AgentProcess* agent_;
  static inline std::size_t expected_documents_ = 0;
};

PrivateCupsd* AgentDocuments::cupsd_ = nullptr;
CaptureServer* AgentDocuments::capture_ = nullptr;
AgentProcess* AgentDocuments::agent_ = nullptr;

TEST_F(AgentDocuments, OrderDocumentsArriveAsTheRenderersMakeThem) {
  struct Case {
    const char* path;
    json body;
    std::string expected;
  };
  // The same sale marked as an invoice, sent to the same /print-raw endpoint as the receipt.
  const json invoice = [] {
    json j = kSale;
    j["type"] = "invoice";
    return j;
  }();
  // The expected bytes are rendered here, in this process, from the same bodies the agent
  // receives.
  const std::vector<Case> cases{
      {"/print-raw", kSale, render::generate_receipt_bytes(kSale)},
      {"/print-raw", invoice, render::generate_invoice_bytes(invoice)},
      {"/print-surat-jalan", kTransfer, render::generate_surat_jalan_bytes(kTransfer)},
  };
  for (const auto& c : cases) {
    // Path plus the body's type; the type is empty for the receipt and the transfer.
    SCOPED_TRACE(c.path + (" " + c.body.value("type", "")));
    const auto r = post(c.path, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->body, R"({"status":"success"})");
    EXPECT_EQ(next_document(), c.expected);
  }
}

TEST_F(AgentDocuments, JobsApiTicketAndTestReceiptArriveAsTheRenderersMakeThem) {
  const std::string ticket = "[B]MEJA 7[/B]\n2x Nasi goreng\n1x Es teh manis";
  // Sent with the token, to the "dapur" alias rather than a queue name.
  auto r = post("/print", {{"job_id", "e2e-ticket"}, {"printer", "dapur"}, {"type", "kitchen"}, {"content", ticket}}, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(json::parse(r->body)["status"], "SUCCESS") << r->body;
  EXPECT_EQ(next_document(), render::ticket_bytes(ticket));

  // The test receipt shows the minute it was made: accept either side of a
  // minute boundary.
  const QDateTime before = QDateTime::currentDateTime();
  r = post("/print", {{"job_id", "e2e-test"}, {"printer", "dapur"}, {"type", "test_print"}}, true);
  const QDateTime after = QDateTime::currentDateTime();
  ASSERT_TRUE(r);
  EXPECT_EQ(json::parse(r->body)["status"], "SUCCESS") << r->body;
  const std::string got = next_document();
  // json(32) is the dapur row's column count. Either timestamp is accepted, since the minute may
  // turn during the request.
  EXPECT_TRUE(got == render::test_bytes(json(32), before) || got == render::test_bytes(json(32), after))
      << "the 32-column test receipt of the dapur row";
}

TEST_F(AgentDocuments, AnUnknownPrinterIsRefusedOrFailsWithItsLogLines) {
  // The jobs API refuses a printer it does not know, without a log line.
  auto r = post("/print", {{"job_id", "e2e-nope"}, {"printer", "nope"}, {"raw", "QQ=="}}, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(json::parse(r->body),
            (json{{"ok", false},
                  {"error", {{"code", "PRINTER_NOT_FOUND"}, {"message", "Printer 'nope' tidak terdaftar di agent"}}}}));

  // The order endpoint enters it in the log, then fails at the queue.
  json sale = kSale;
  // printer_name overrides the configured receipt printer.
  sale["printer_name"] = "nope";
  r = post("/print-raw", sale);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  const json reply = json::parse(r->body);
  EXPECT_EQ(reply["status"], "error");
  const std::string message = reply["message"];
  // rfind at position 0 returning 0 is a starts-with test.
  EXPECT_EQ(message.rfind("(1801, 'OpenPrinter', ", 0), 0u) << message;

  // Each wait returns the matching line, or nothing if it never appears.
  const auto print_line = agent_->wait_for_output("🖨️ STRUK -> nope");
  const auto error_line = agent_->wait_for_output("❌ Error: " + message);
  ASSERT_TRUE(print_line);
  ASSERT_TRUE(error_line);
  const auto lines = agent_->output_lines();
  // Index of a line in the output, or lines.size() when absent. The check below requires the print
  // line to come before the error line.
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at(*print_line), at(*error_line));
  // The jobs API's refusal message must appear in no log line, which confirms the 404 path logged
  // nothing.
  for (const auto& line : lines) EXPECT_EQ(line.find("nope' tidak terdaftar"), std::string::npos) << line;
}

}  // namespace
}  // namespace kirna::e2e
