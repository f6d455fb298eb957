// /print-raw and /print-surat-jalan through a real HTTP client: printer
// choice, the history entry and log line before the layout, the renderer's
// bytes in one RAW document, and every failure in the legacy envelope.
#include "render/invoice.h"
#include "render/receipt.h"
#include "render/surat_jalan.h"
#include "service/jobs_fixture.h"

namespace kirna::testing {
namespace {

using nlohmann::json;

// Its noinvoice and total make up the history info "#INV-7 - Rp 150.000", so the total is shown
// with dots between thousands.
const json kSale = {{"noinvoice", "INV-7"}, {"total", 150000}, {"kasir", "Ani"},
                    {"items", {{{"nama", "Kopi susu"}, {"qty", 2}, {"harga", 75000}}}}};
// nobukti and ke_cabang make up the history info "#SJ-9 -> Cabang Timur" for /print-surat-jalan.
const json kTransfer = {{"nobukti", "SJ-9"}, {"ke_cabang", "Cabang Timur"}, {"items", {{{"nama", "Gula"}, {"qty", 5}}}}};

// Returns a copy of base with changes merged at the top level: a null value removes that key, and
// any other value sets or replaces it. For example, removing noinvoice and total makes the receipt
// history read "#None - Rp 0".
json with(json base, const json& changes) {
  for (const auto& [k, v] : changes.items()) {
    // Erasing a key that is absent does nothing, so a change may name a key the base never had.
    if (v.is_null()) base.erase(k); else base[k] = v;
  }
  return base;
}

enum class Layout { receipt, invoice, surat_jalan };

// Describes one successful print: the route and body to send, the layout whose renderer must
// produce the spooled bytes, and the printer, document name, history fields and log line the agent
// should record.
struct PrintCase {
  const char* name;
  const char* path;
  json body;
  Layout layout;
  std::string printer, doc_name;
  std::string history_type, history_info, log_line;
};

class OrderPrint : public AgentFixture, public ::testing::WithParamInterface<PrintCase> {};

// The expected bytes come from the same renderer run on the same body, so this test checks routing
// and spooling, not the layout itself.
TEST_P(OrderPrint, LaysOutSpoolsAndEntersTheHistoryFirst) {
  const PrintCase& c = GetParam();
  const std::string expected = c.layout == Layout::invoice       ? render::generate_invoice_bytes(c.body)
                               : c.layout == Layout::surat_jalan ? render::generate_surat_jalan_bytes(c.body)
                                                                 : render::generate_receipt_bytes(c.body);
  const Answer a = post(c.path, c.body);
  ASSERT_EQ(a.status, 200) << a.text;
  // The reply text is compared exactly, not as parsed JSON, so the key order and spacing of the
  // success envelope are part of what is checked.
  EXPECT_EQ(a.text, R"({"status":"success"})");

  const auto docs = documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].printer, c.printer);
  EXPECT_EQ(docs[0].name, c.doc_name);
  EXPECT_EQ(docs[0].bytes, expected);

  const auto history = hook_->history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].type, c.history_type);
  EXPECT_EQ(history[0].printer, c.printer);
  EXPECT_EQ(history[0].info, c.history_info);
  // raw_data must be the whole request body as received, compared as JSON.
  EXPECT_EQ(history[0].raw_data, c.body);
  // The hook's events list interleaves history and log calls in the order they happened. Exactly
  // one history entry followed by one log line means the history is written before printing is
  // logged, and nothing else is logged on success.
  EXPECT_EQ(hook_->events(), (std::vector<std::string>{"history " + c.history_type + " | " + c.printer + " | " +
                                                           c.history_info,
                                                       "log " + c.log_line}));
}

// printer_name always wins. Otherwise only a type of exactly "invoice" goes to Invoice-Q, and
// anything else, "Invoice" and "" included, goes to Kasir-Q. The type text is kept as given in the
// document name and history type, while the log line upper-cases it; an empty type leaves a double
// space there. /print-surat-jalan ignores type, uses one document name, and defaults to Invoice-Q.
INSTANTIATE_TEST_SUITE_P(
    Table, OrderPrint,
    ::testing::Values(
        PrintCase{"ReceiptByDefault", "/print-raw", kSale, Layout::receipt, "Kasir-Q", "KirnaPOS struk", "struk",
                  "#INV-7 - Rp 150.000", "🖨️ STRUK -> Kasir-Q"},
        PrintCase{"NoNumberNoTotal", "/print-raw", with(kSale, {{"noinvoice", nullptr}, {"total", nullptr}}),
                  Layout::receipt, "Kasir-Q", "KirnaPOS struk", "struk", "#None - Rp 0", "🖨️ STRUK -> Kasir-Q"},
        PrintCase{"InvoiceOnTheNamedPrinter", "/print-raw",
                  with(kSale, {{"type", "invoice"}, {"printer_name", "Lain-Q"}}), Layout::invoice, "Lain-Q",
                  "KirnaPOS invoice", "invoice", "#INV-7 - Rp 150.000", "🖨️ INVOICE -> Lain-Q"},
        PrintCase{"InvoiceOnTheInvoicePrinter", "/print-raw", with(kSale, {{"type", "invoice"}}), Layout::invoice,
                  "Invoice-Q", "KirnaPOS invoice", "invoice", "#INV-7 - Rp 150.000", "🖨️ INVOICE -> Invoice-Q"},
        PrintCase{"CapitalInvoiceIsAReceipt", "/print-raw", with(kSale, {{"type", "Invoice"}}), Layout::receipt,
                  "Kasir-Q", "KirnaPOS Invoice", "Invoice", "#INV-7 - Rp 150.000", "🖨️ INVOICE -> Kasir-Q"},
        PrintCase{"EmptyTypeStaysEmpty", "/print-raw", with(kSale, {{"type", ""}}), Layout::receipt, "Kasir-Q",
                  "KirnaPOS ", "", "#INV-7 - Rp 150.000", "🖨️  -> Kasir-Q"},
        PrintCase{"DeliveryNote", "/print-surat-jalan", kTransfer, Layout::surat_jalan, "Invoice-Q", "Surat Jalan",
                  "surat_jalan", "#SJ-9 -> Cabang Timur", "🖨️ SURAT JALAN SJ-9 -> Invoice-Q"},
        PrintCase{"DeliveryNoteIgnoresTypeAndMissingBranch", "/print-surat-jalan",
                  with(kTransfer, {{"ke_cabang", nullptr}, {"type", "invoice"}, {"printer_name", "Lain-Q"}}),
                  Layout::surat_jalan, "Lain-Q", "Surat Jalan", "surat_jalan", "#SJ-9 -> ",
                  "🖨️ SURAT JALAN SJ-9 -> Lain-Q"}),
    [](const auto& info) { return std::string(info.param.name); });

// Describes one failing request: an optional step run before posting, a body and Content-Type sent
// as raw text, and the expected status, message and recorded events.
struct FailureCase {
  const char* name;
  std::function<void()> arrange;
  const char* path;
  std::string body;
  std::string content_type;
  int status;
  std::string message;  // "" when only the status and the error line matter
  std::vector<std::string> events;  // history and log, in order; "<failure>" stands for the message
};

class OrderFailure : public AgentFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OrderFailure, AnswersInTheLegacyEnvelopeAndLeavesTheHistoryAsTold) {
  const FailureCase& c = GetParam();
  // arrange is nullptr for cases that need no setup.
  if (c.arrange) c.arrange();
  const Answer a = post_text(c.path, c.body, c.content_type);
  EXPECT_EQ(a.status, c.status) << a.text;
  ASSERT_TRUE(a.body.is_object()) << a.text;
  EXPECT_EQ(a.body["status"], "error");
  // value() gives "" when message is missing, and the next check rejects that, so every failure
  // must carry a non-empty message.
  const std::string message = a.body.value("message", "");
  EXPECT_FALSE(message.empty());
  if (!c.message.empty()) {
    EXPECT_EQ(message, c.message);
  }

  std::vector<std::string> expected;
  // Each event is taken by value so that the placeholder can be replaced in the copy. Only the
  // first "<failure>" in an entry is replaced, and 9 is its length.
  for (std::string e : c.events) {
    const auto at = e.find("<failure>");
    if (at != std::string::npos) e.replace(at, 9, message);
    expected.push_back(e);
  }
  EXPECT_EQ(hook_->events(), expected);
  // After any failure no document reaches the spooler and no printer handle is left open, even
  // when OpenPrinter or the renderer was the step that failed.
  EXPECT_TRUE(documents().empty());
  EXPECT_EQ(spooler_->open_handles(), 0);
}

// This is the spooler's error for an unknown queue; the failure cases expect it back verbatim as
// the reply message.
const std::string kOpenFailure = "(1801, 'OpenPrinter', 'The printer name is invalid.')";
const std::string kJson = "application/json";
// Clears both configured printers, so a request without printer_name has nowhere to print.
void no_printers() {
  settings::CFG.set(&settings::Settings::PRINTER_STRUK, std::string());
  settings::CFG.set(&settings::Settings::PRINTER_INVOICE, std::string());
}

// A missing printer answers 400 before anything is recorded, and its message names the type as
// given, even the number 7. Every other failure answers 500 and logs one error line, prefixed
// "Error:" on /print-raw and "Error Surat Jalan:" on /print-surat-jalan. Bad content types,
// bodies, types or printer names leave no history. An unknown queue or a renderer failure comes
// after the history entry and the print line. The same type 7 gives 400 with no printers
// configured but 500 with them.
INSTANTIATE_TEST_SUITE_P(
    Table, OrderFailure,
    ::testing::Values(
        FailureCase{"NoReceiptPrinter", no_printers, "/print-raw", R"({"total":1})", kJson, 400,
                    "Printer struk belum disetting", {}},
        FailureCase{"NoInvoicePrinter", no_printers, "/print-raw", R"({"type":"invoice"})", kJson, 400,
                    "Printer invoice belum disetting", {}},
        FailureCase{"NoPrinterForATypeThatIsNoText", no_printers, "/print-raw", R"({"type":7})", kJson, 400,
                    "Printer 7 belum disetting", {}},
        FailureCase{"NoDeliveryNotePrinter", no_printers, "/print-surat-jalan", R"({"nobukti":"SJ-1"})", kJson, 400,
                    "Printer Invoice belum dikonfigurasi di Print Agent", {}},
        FailureCase{"NotJsonContentType", nullptr, "/print-raw", R"({"total":1})", "text/plain", 500, "",
                    {"log ❌ Error: <failure>"}},
        // httplib would take a multipart body apart itself, or refuse one
        // without a boundary with its own page.
        FailureCase{"MultipartContentType", nullptr, "/print-raw", R"({"total":1})",
                    "multipart/form-data; boundary=xyz", 500, "", {"log ❌ Error: <failure>"}},
        FailureCase{"MultipartWithoutBoundary", nullptr, "/print-raw", R"({"total":1})", "multipart/form-data", 500,
                    "", {"log ❌ Error: <failure>"}},
        FailureCase{"NotJsonText", nullptr, "/print-surat-jalan", "{nobukti", kJson, 500, "",
                    {"log ❌ Error Surat Jalan: <failure>"}},
        FailureCase{"NotAnObject", nullptr, "/print-raw", "[1]", kJson, 500, "", {"log ❌ Error: <failure>"}},
        FailureCase{"UnknownQueue", nullptr, "/print-raw", R"({"printer_name":"Nope-Q","noinvoice":"A1","total":5})",
                    kJson, 500, kOpenFailure,
                    {"history struk | Nope-Q | #A1 - Rp 5", "log 🖨️ STRUK -> Nope-Q", "log ❌ Error: " + kOpenFailure}},
        FailureCase{"UnknownQueueForANote", nullptr, "/print-surat-jalan",
                    R"({"printer_name":"Nope-Q","nobukti":"S1","ke_cabang":"B"})", kJson, 500, kOpenFailure,
                    {"history surat_jalan | Nope-Q | #S1 -> B", "log 🖨️ SURAT JALAN S1 -> Nope-Q",
                     "log ❌ Error Surat Jalan: " + kOpenFailure}},
        FailureCase{"ReceiptRendererFails", nullptr, "/print-raw", R"({"items":[{"nama":"X","qty":"banyak"}]})", kJson,
                    500, "",
                    {"history struk | Kasir-Q | #None - Rp 0", "log 🖨️ STRUK -> Kasir-Q", "log ❌ Error: <failure>"}},
        FailureCase{"NoteRendererFails", nullptr, "/print-surat-jalan", R"({"nobukti":"S2","printer_width":10})",
                    kJson, 500, "",
                    {"history surat_jalan | Invoice-Q | #S2 -> ", "log 🖨️ SURAT JALAN S2 -> Invoice-Q",
                     "log ❌ Error Surat Jalan: <failure>"}},
        FailureCase{"TypeThatIsNoText", nullptr, "/print-raw", R"({"type":7})", kJson, 500, "",
                    {"log ❌ Error: <failure>"}},
        FailureCase{"PrinterNameThatIsNoText", nullptr, "/print-surat-jalan", R"({"printer_name":["a"]})", kJson, 500,
                    "", {"log ❌ Error Surat Jalan: <failure>"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both posts share one fixture, so the expected events hold the receipt route's entries first and
// the delivery note's after them.
TEST_F(AgentFixture, WithoutASpoolerBothEndpointsSaySoAfterTheHistoryEntry) {
  platform::set_spooler(nullptr);
  const Answer raw = post("/print-raw", kSale);
  const Answer note = post("/print-surat-jalan", kTransfer);
  for (const Answer* a : {&raw, &note}) {
    EXPECT_EQ(a->status, 500);
    EXPECT_EQ(a->body["status"], "error");
  }
  EXPECT_NE(raw.body["message"], note.body["message"]);  // one English, one Indonesian
  EXPECT_NE(raw.body["message"].get<std::string>().find("Printing library"), std::string::npos);
  EXPECT_NE(note.body["message"].get<std::string>().find("Pustaka pencetakan"), std::string::npos);
  // The history entry and the print line stay; no error line is added.
  EXPECT_EQ(hook_->events(), (std::vector<std::string>{"history struk | Kasir-Q | #INV-7 - Rp 150.000",
                                                       "log 🖨️ STRUK -> Kasir-Q",
                                                       "history surat_jalan | Invoice-Q | #SJ-9 -> Cabang Timur",
                                                       "log 🖨️ SURAT JALAN SJ-9 -> Invoice-Q"}));
}

TEST_F(AgentFixture, OrderDocumentsDoNotWaitForThePrintLock) {
  // The test thread holds the lock for the whole test. Any handler that tried to take it would
  // block, so two successful posts show these routes never take it.
  std::lock_guard held(service::_PRINT_LOCK);
  auto c = make_client();
  // A finite read timeout turns a handler stuck on the lock into a failed post instead of a hung
  // test.
  c->set_read_timeout(10, 0);
  EXPECT_EQ(post("/print-raw", kSale, c.get()).status, 200);
  EXPECT_EQ(post("/print-surat-jalan", kTransfer, c.get()).status, 200);
  EXPECT_EQ(documents().size(), 2u);
}

TEST_F(AgentFixture, WithoutAWindowTheOrderIsPrintedAllTheSame) {
  // With no window hook installed, both prints still succeed. The fixture's hook_ is no longer
  // called, so its events stay empty.
  service::set_gui_instance(nullptr);
  EXPECT_EQ(post("/print-raw", kSale).status, 200);
  EXPECT_EQ(post("/print-surat-jalan", kTransfer).status, 200);
  EXPECT_EQ(documents().size(), 2u);
  EXPECT_TRUE(hook_->events().empty());
}

}  // namespace
}  // namespace kirna::testing
