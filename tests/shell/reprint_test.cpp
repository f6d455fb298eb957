// The REPRINT button: only the newest entry, the boxes, the copy marks in
// the printed bytes, the log lines, and delivery notes and PDF notes going
// back to their own endpoints. Prints go from the button through the real
// in-process server to the folder spooler.
#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <httplib.h>

#include "render/invoice.h"
#include "render/receipt.h"
#include "render/surat_jalan.h"
#include "service/agent_routes.h"
#include "settings/config.h"
#include "shell/print_history.h"
#include "shell/reprint_source.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::Settings;
using kirna::shell::HistoryItem;
using kirna::shell::PRINT_HISTORY;
using kirna::shell::ReprintSource;
using kirna::testing::log_messages;
using kirna::testing::ShellSandbox;
using kirna::testing::when_modal;
using nlohmann::json;

// Registers both types with Qt's meta-type system so the data-driven test can carry them as QTest
// columns and read them back with QFETCH.
Q_DECLARE_METATYPE(kirna::shell::ReprintSource)
Q_DECLARE_METATYPE(kirna::shell::HistoryItem)

namespace {

// A receipt order with two items at 75000 each, which adds up to the total of 150000. The info
// form "#INV-7 - Rp 150.000" is built from these fields, and its two footers are the lines a copy
// replaces with marks.
const json kSale = {{"noinvoice", "INV-7"},
                    {"total", 150000},
                    {"kasir", "Ani"},
                    {"footer1", "Terima kasih"},
                    {"footer2", "Barang yang sudah dibeli tidak dapat ditukar"},
                    {"items", {{{"nama", "Kopi susu"}, {"qty", 2}, {"harga", 75000}}}}};
// An invoice order with three items at 30000 each, which adds up to the total of 90000. A copy
// appends " (COPY)" to "toko" and " (CP)" to "noinvoice", so the printed heading is "TOKO A
// (COPY)".
const json kInvoice = {{"type", "invoice"},
                       {"noinvoice", "INV-9"},
                       {"toko", "Toko A"},
                       {"total", 90000},
                       {"items", {{{"nama", "Gula"}, {"qty", 3}, {"harga", 30000}}}}};
// A delivery note keyed by "nobukti" and "ke_cabang" with no total, so its history info reads
// "#SJ-9 -> Cabang Timur" rather than the receipt form.
const json kTransfer = {{"nobukti", "SJ-9"}, {"ke_cabang", "Cabang Timur"}, {"items", {{{"nama", "Gula"}, {"qty", 5}}}}};

// The exact text of the first box for receipts and invoices. In these tests Yes prints the
// original bytes, No prints a marked copy, and Cancel prints nothing.
const QString kChooseMode =
    "PILIH MODE:\n\n[YES] = CETAK ASLI (Darurat Printer Macet)\n[NO] = CETAK SALINAN (Arsip/Hilang)\n";
// The text of the "Info" box after an unmarked resend; delivery notes and PDF notes get this one
// too.
const QString kSentOriginal = "Dokumen (ORIGINAL (RECOVERY)) dikirim.";
// The text of the "Info" box after a marked copy has been sent.
const QString kSentCopy = "Dokumen (COPY / SALINAN) dikirim.";

// Returns a changed copy of `base`, which is taken by value so the constants above stay as they
// are. A null value removes its key: with(kSale, {{"noinvoice", nullptr}}) drops the number, and
// the entry then shows "#None". Any other value is set or replaced.
json with(json base, const json& changes) {
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      base.erase(key);
    } else {
      base[key] = value;
    }
  }
  return base;
}

// What one message box showed, copied before its button is pressed, because the box may be gone
// once the click returns.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Answers the next message boxes in order, pressing presses[i] on the i-th
// (a box that has no such button is closed instead), and records each.
void answer_boxes(std::vector<QMessageBox::StandardButton> presses, std::shared_ptr<std::vector<SeenBox>> seen) {
  // With no presses left, no watcher is armed, so later boxes are not answered by this chain.
  if (presses.empty()) return;
  // The lambda is mutable because it takes the first press out of its own copy of `presses` and
  // then arms the rest.
  when_modal([presses, seen](QWidget* modal) mutable {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A modal that is not a message box is closed without being recorded, and it does not use up a
    // press.
    if (box == nullptr) {
      modal->close();
      return;
    }
    // The box is recorded before the click, while its title, text, icon and buttons can still be
    // read.
    seen->push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    const QMessageBox::StandardButton press = presses.front();
    presses.erase(presses.begin());
    answer_boxes(presses, seen);  // armed first: the next box may open from inside this click
    // QMessageBox::button returns null for a button the box does not have. Passing NoButton
    // therefore closes the box, and that is how the "closed" row of the cancel test works.
    if (QAbstractButton* button = box->button(press)) {
      button->click();
    } else {
      box->close();
    }
  });
}

// Reads the whole file in binary mode, so the printed RAW bytes can be compared exactly with the
// renderer's output.
std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The RAW documents a printer of the folder spooler holds, oldest first.
std::vector<std::filesystem::path> documents(const ShellSandbox& sandbox, const std::string& printer) {
  // Each printer has its own folder under the spool directory, named after the printer: receipts
  // go to "Kasir" and invoices go to "Gudang".
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.spool_dir() / printer)) {
    if (entry.path().extension() == ".prn") files.push_back(entry.path());
  }
  // The files are sorted by name, and the tests read that order as print order: files[0] is the
  // first print and back() is the newest.
  std::sort(files.begin(), files.end());
  return files;
}

// A request thread would wait for the GUI thread (the window hook), so the
// test posts from a thread of its own and spins the event loop meanwhile.
std::future<int> post_async(int port, const std::string& path, const json& body) {
  // Runs on its own thread and yields the HTTP status, or -1 when the request got no reply at all.
  return std::async(std::launch::async, [port, path, body] {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post(path, body.dump(), "application/json");
    return result ? result->status : -1;
  });
}

// A zero-length wait only polls the future, so this check can run inside qWaitFor without blocking
// the event loop.
bool finished(const std::future<int>& answer) {
  return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// One request received by the /print-pdf recording route, kept as its path and parsed JSON body.
struct RecordedPost {
  std::string path;
  json body;
};

// A shell window with the real agent routes and server on a sandbox. The receipt printer is
// "Kasir" and the invoice printer is "Gudang", which is why receipts and invoices end up in
// separate spool folders.
class ReprintWindow {
 public:
  // When `record_pdf_posts` is true, the /print-pdf route only records what it receives and sends
  // nothing to a printer.
  explicit ReprintWindow(bool record_pdf_posts = false) {
    // Receipts and the /print-raw reprints of receipts go to this printer.
    CFG.set(&Settings::PRINTER_STRUK, std::string("Kasir"));
    // Invoices and delivery notes go to this printer.
    CFG.set(&Settings::PRINTER_INVOICE, std::string("Gudang"));
    if (record_pdf_posts) {
      // Ahead of the agent's own routes, so it answers /print-pdf.
      routes_.add_route({"POST"}, "/print-pdf", [this](const kirna::service::Request& req) {
        // The route runs on a server thread while the test reads pdf_posts() on the GUI thread, so
        // both sides take the same mutex.
        std::lock_guard lock(mutex_);
        pdf_posts_.push_back({req.http.path, json::parse(req.http.body)});
        // Answers with success, so the reprint path goes on to show its "Info" box.
        return kirna::service::Reply{200, R"({"status":"success"})", "application/json", {}};
      });
    }
    // Must come after the recording route, which is added above, so that the recording route wins
    // for /print-pdf.
    kirna::service::add_agent_routes(routes_);
    kirna::shell::ShellOptions options;
    options.service = &routes_;
    // A no-op, so a shutdown requested by the shell cannot end the test process.
    options.end_process = [](int) {};
    // Autostart is kept in memory inside the sandbox rather than in the system.
    options.autostart = std::make_unique<kirna::testing::MemoryAutostart>(sandbox.autostart);
    options.installed = false;
    // The app builds its widgets, including the tree and btn_reprint, inside `root`.
    app = std::make_unique<kirna::shell::AgentApp>(root, std::move(options));
    root.show();
  }

  // A print from the web application, until its history entry is in.
  bool print(const std::string& path, const json& body) {
    // Success means exactly one new history entry. A reply of 200 that adds no entry counts as a
    // failure.
    const std::size_t before = PRINT_HISTORY.size();
    std::future<int> answer = post_async(sandbox.port(), path, body);
    // Spins the event loop for up to 10 s while the request is in flight, and gives false if no
    // reply comes in that time.
    if (!QTest::qWaitFor([&] { return finished(answer); }, 10000)) return false;
    // get() is called only after the future is ready, so it does not block.
    return answer.get() == 200 && PRINT_HISTORY.size() == before + 1;
  }

  // Clears the selection first so that only one row is selected. Row 0 is the newest entry, the
  // only one REPRINT accepts.
  void select_row(int index) {
    app->tree->clearSelection();
    app->tree->topLevelItem(index)->setSelected(true);
  }

  // Clicks REPRINT, answering the boxes with `presses`; returns what it saw
  // once `box_count` boxes have come.
  std::vector<SeenBox> reprint(std::vector<QMessageBox::StandardButton> presses, std::size_t box_count) {
    // Shared because the box callbacks outlive this call's stack frame and write into the same
    // list.
    auto seen = std::make_shared<std::vector<SeenBox>>();
    // The watcher is armed before the click, because the first box opens modally from inside the
    // click.
    answer_boxes(std::move(presses), seen);
    QTest::mouseClick(app->btn_reprint, Qt::LeftButton);
    // On a timeout this only warns and returns the boxes that did come, so the caller's size check
    // is the one that fails.
    if (!QTest::qWaitFor([&] { return seen->size() >= box_count; }, 10000)) {
      qWarning("%zu of %zu boxes came", seen->size(), box_count);
    }
    return *seen;
  }

  // Returns a copy taken under the lock, so the caller never reads the list while the server
  // thread is appending to it.
  std::vector<RecordedPost> pdf_posts() {
    std::lock_guard lock(mutex_);
    return pdf_posts_;
  }

  // Declared in the order that keeps the routes and the recording alive
  // until the window (and its server) is gone.
  ShellSandbox sandbox;

 private:
  // Routes handed to the shell as its service; the recording route captures `this`.
  kirna::service::ServiceApp routes_;
  // Guards pdf_posts_ between the server thread and the test thread.
  std::mutex mutex_;
  std::vector<RecordedPost> pdf_posts_;

 public:
  // The main window that hosts the app's widgets. It is declared after the routes so it is
  // destroyed before them.
  QMainWindow root;
  // Destroyed first, as the last member, so the server it runs is gone before the routes and the
  // recording.
  std::unique_ptr<kirna::shell::AgentApp> app;
};

// True when no modal box opens within `ms` (one that does is closed).
bool no_box_within(int ms) {
  // Shared with the watcher callback, which may run after the code that reads it has moved on.
  auto opened = std::make_shared<bool>(false);
  // A QPointer becomes null if the timer is deleted elsewhere, so the delete below is harmless
  // either way.
  QPointer<QTimer> poller = when_modal([opened](QWidget* modal) {
    *opened = true;
    modal->close();
  });
  // Spins the event loop for `ms`, which gives a late box time to open and be seen.
  QTest::qWait(ms);
  // Stops the watcher, so boxes that later tests expect are not closed by it.
  delete poller;
  return !*opened;
}

// Builds a history entry from a type, an info line and a detail object. The leading 1 is the same
// in every row, so only the other three fields vary.
HistoryItem entry(const std::string& type, const std::string& info, json data) {
  return {1, std::move(data), type, info};
}

}  // namespace

// Checks REPRINT from the history row to the spooled bytes, the boxes it shows, the log lines and
// the history entries it adds.
class ReprintTest : public QObject {
  Q_OBJECT

 private slots:
  // Cases for reprint_source, which chooses an endpoint from the entry's type, info line and data.
  // Each row pairs an entry with the source it must give.
  void source_of_an_entry_data() {
    // The entry to classify.
    QTest::addColumn<HistoryItem>("item");
    // The source expected for it.
    QTest::addColumn<ReprintSource>("source");
    const json pdf = {{"url", "https://erp.example/nota/7.pdf"}, {"printer_name", "Gudang"}};
    // A receipt posted to /print-raw, whose info matches its number and total.
    QTest::newRow("sale") << entry("struk", "#INV-7 - Rp 150.000", kSale) << ReprintSource::print_raw;
    QTest::newRow("invoice") << entry("invoice", "#INV-9 - Rp 90.000", kInvoice) << ReprintSource::print_raw;
    // An empty type with receipt data still reads as /print-raw.
    QTest::newRow("empty type") << entry("", "#INV-7 - Rp 150.000", with(kSale, {{"type", ""}}))
                                << ReprintSource::print_raw;
    // Finished bytes carry no data, so there is nothing to lay out again.
    QTest::newRow("finished bytes") << HistoryItem{1, std::nullopt, "bytes", "STRUK (5 byte)"}
                                    << ReprintSource::bytes;
    // A "struk" entry with an empty object as data gives the bytes source.
    QTest::newRow("empty order") << entry("struk", "#None - Rp 0", json::object()) << ReprintSource::bytes;
    // Info in the "#nobukti -> ke_cabang" form matches the delivery note's data.
    QTest::newRow("delivery note") << entry("surat_jalan", "#SJ-9 -> Cabang Timur", kTransfer)
                                   << ReprintSource::surat_jalan;
    QTest::newRow("delivery note with another type field")
        << entry("surat_jalan", "#SJ-9 -> Cabang Timur", with(kTransfer, {{"type", "mutasi"}}))
        << ReprintSource::surat_jalan;
    QTest::newRow("delivery note naming its own type")
        << entry("surat_jalan", "#SJ-9 -> Cabang Timur", with(kTransfer, {{"type", "surat_jalan"}}))
        << ReprintSource::surat_jalan;
    // Info in the receipt form "#number - Rp total" shows a sale sent to /print-raw, even though
    // its type says surat_jalan.
    QTest::newRow("sale sent to /print-raw as surat_jalan")
        << entry("surat_jalan", "#INV-7 - Rp 150.000", with(kSale, {{"type", "surat_jalan"}}))
        << ReprintSource::print_raw;
    // With no number and no total the receipt form reads "#None - Rp 0", and this info matches
    // that.
    QTest::newRow("sale posted as surat_jalan without number or total")
        << entry("surat_jalan", "#None - Rp 0", json{{"type", "surat_jalan"}}) << ReprintSource::print_raw;
    // For a PDF note the info is the URL.
    QTest::newRow("pdf note") << entry("nota_pdf", "https://erp.example/nota/7.pdf", pdf) << ReprintSource::nota_pdf;
    // Blanks around the stored URL do not stop it from matching the info line.
    QTest::newRow("pdf note with blanks around its url")
        << entry("nota_pdf", "https://erp.example/nota/7.pdf", with(pdf, {{"url", "  https://erp.example/nota/7.pdf "}}))
        << ReprintSource::nota_pdf;
    QTest::newRow("pdf note naming its own type")
        << entry("nota_pdf", "https://erp.example/nota/7.pdf", with(pdf, {{"type", "nota_pdf"}}))
        << ReprintSource::nota_pdf;
    // A receipt-form info line again points to /print-raw, even though the type says nota_pdf.
    QTest::newRow("sale sent to /print-raw as nota_pdf")
        << entry("nota_pdf", "#INV-7 - Rp 150.000", with(kSale, {{"type", "nota_pdf"}})) << ReprintSource::print_raw;
    // Both readings fit: neither endpoint is sure, so nothing is printed.
    QTest::newRow("detail fits both endpoints")
        << entry("surat_jalan", "#A -> B - Rp 0",
                 json{{"type", "surat_jalan"}, {"noinvoice", "A -> B"}, {"total", 0}, {"nobukti", "A"},
                      {"ke_cabang", "B - Rp 0"}})
        << ReprintSource::unknown;
    // "#X -> Y" matches neither the sale's number nor any delivery-note fields.
    QTest::newRow("detail fits neither endpoint")
        << entry("surat_jalan", "#X -> Y", with(kSale, {{"type", "surat_jalan"}})) << ReprintSource::unknown;
    // The info matches a receipt, but the entry's type "invoice" does not appear in the data.
    QTest::newRow("type the order does not carry")
        << entry("invoice", "#INV-7 - Rp 150.000", kSale) << ReprintSource::unknown;
    // Data that is an array rather than an object cannot be read as either form.
    QTest::newRow("data that is no object") << entry("struk", "#None - Rp 0", json::array({1})) << ReprintSource::unknown;
  }
  // Compares reprint_source's answer for each row with the expected source.
  void source_of_an_entry() {
    QFETCH(HistoryItem, item);
    QFETCH(ReprintSource, source);
    QCOMPARE(kirna::shell::reprint_source(item), source);
  }

  // Checks the button's look and that it sits to the right of the tree with the same top and
  // height.
  void button_stands_right_of_the_history() {
    ReprintWindow w;
    QPushButton* button = w.root.findChild<QPushButton*>("btn_reprint");
    QVERIFY(button);
    QCOMPARE(button, w.app->btn_reprint);
    QCOMPARE(button->text(), QString("🖨️ REPRINT"));
    QVERIFY(button->font().bold());
    QCOMPARE(button->font().pointSize(), 9);
    // The style must name this red background and white text.
    QVERIFY(button->styleSheet().contains("#ef4444"));
    QVERIFY(button->styleSheet().contains("color: white"));
    // The button is visible only once the window is shown, so this waits for it.
    QTRY_VERIFY(button->isVisible());
    const QRect tree = w.app->tree->geometry();
    const QRect box = button->geometry();
    // QRect::right() is left + width - 1, so a button placed directly against the tree passes.
    QVERIFY(box.left() >= tree.right());
    QCOMPARE(box.top(), tree.top());
    QCOMPARE(box.height(), tree.height());
  }

  // Presses that end without a print: no selection, an older row, bytes, an
  // entry of unsure origin.
  void refused_reprints_print_nothing() {
    // Each case below must leave the spool folders, the history and the log as they were.
    ReprintWindow w;
    // Two sales are printed so that row 1 exists and is older than row 0.
    QVERIFY(w.print("/print-raw", kSale));
    QVERIFY(w.print("/print-raw", with(kSale, {{"noinvoice", "INV-8"}})));
    // The number of log lines before any REPRINT press; only the bytes print may add one.
    const std::size_t lines = log_messages(*w.app).size();

    // No selection: no box at all.
    w.app->tree->clearSelection();
    // With nothing selected, the click must return without opening any box.
    QTest::mouseClick(w.app->btn_reprint, Qt::LeftButton);
    QVERIFY(no_box_within(300));

    // The second row: the newest job alone may be printed again.
    w.select_row(1);
    // Row 1 is refused with a warning; Ok closes it.
    auto boxes = w.reprint({QMessageBox::Ok}, 1);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Akses Ditolak"));
    QCOMPARE(boxes[0].text, QString("Demi keamanan, Agent hanya mengizinkan cetak ulang\nTRANSAKSI TERAKHIR saja."));
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);

    // Finished bytes: nothing to lay out again.
    std::future<int> bytes = post_async(w.sandbox.port(), "/print-bytes", {{"bytes_b64", "ABtADP8="}});
    // The bytes are posted directly and waited on until the server answers.
    QTRY_VERIFY_WITH_TIMEOUT(finished(bytes), 10000);
    QCOMPARE(bytes.get(), 200);
    // Row 0 is now the bytes entry, the newest one.
    w.select_row(0);
    boxes = w.reprint({QMessageBox::Ok}, 1);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Cetak Ulang"));
    QCOMPARE(boxes[0].text, QString("Job ini berupa byte jadi dari aplikasi (bukan data nota) — cetak ulang lewat "
                                    "tombol cetak di aplikasinya."));
    QCOMPARE(boxes[0].icon, QMessageBox::Information);

    // An entry that does not show which endpoint made it.
    w.app->add_history("10:00:00", "surat_jalan", "Kasir", "#X -> Y", with(kSale, {{"type", "surat_jalan"}}));
    // The entry added by hand is now the newest and is selected.
    w.select_row(0);
    boxes = w.reprint({QMessageBox::Ok}, 1);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Cetak Ulang"));
    QCOMPARE(boxes[0].text,
             QString("Asal job ini tidak dapat dipastikan — cetak ulang lewat tombol cetak di aplikasinya."));

    // Gives a late box 300 ms to show up; none may.
    QVERIFY(no_box_within(300));
    QCOMPARE(documents(w.sandbox, "Kasir").size(), std::size_t(3));  // two sales, the bytes
    QVERIFY(documents(w.sandbox, "Gudang").empty());
    // Two sales, the bytes and the entry added by hand. None of the refusals added an entry.
    QCOMPARE(PRINT_HISTORY.size(), std::size_t(4));
    QCOMPARE(log_messages(*w.app).size(), qsizetype(lines + 1));  // the bytes' own line
  }

  // A copy replaces both footers with the marks and is printed and logged as a new entry.
  void sale_copy_carries_both_footer_marks() {
    ReprintWindow w;
    // A fixed clock makes the mark predictable. The mark shows day, month, hour and minute, so
    // 14:20:41 prints as 14:20.
    w.app->set_reprint_clock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 20, 41)); });
    QVERIFY(w.print("/print-raw", kSale));
    w.select_row(0);
    // No chooses the copy, then Ok closes the Info box.
    const auto boxes = w.reprint({QMessageBox::No, QMessageBox::Ok}, 2);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[0].title, QString("Cetak Ulang"));
    QCOMPARE(boxes[0].text, kChooseMode);
    QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(boxes[1].title, QString("Info"));
    QCOMPARE(boxes[1].text, kSentCopy);

    const auto files = documents(w.sandbox, "Kasir");
    QCOMPARE(files.size(), std::size_t(2));
    const std::string printed = read_bytes(files[1]);
    QVERIFY(printed.find("** SALINAN / COPY (05/03 14:20) **") != std::string::npos);
    QVERIFY(printed.find("** DILARANG KELUAR BARANG **") != std::string::npos);
    // The sale's first footer is gone from the copy, because the marks take the place of both
    // footer lines.
    QVERIFY(printed.find("Terima kasih") == std::string::npos);
    const json copy = with(kSale, {{"footer1", "** SALINAN / COPY (05/03 14:20) **"},
                                   {"footer2", "** DILARANG KELUAR BARANG **"}});
    // The spooled bytes equal the renderer's output for the sale with only its footers replaced.
    QCOMPARE(printed, kirna::render::generate_receipt_bytes(copy));

    // The copy is the newest entry; the sale's own entry is as it was.
    QCOMPARE(PRINT_HISTORY.size(), std::size_t(2));
    // The newest entry holds the copy's data, footers included; the sale's own entry comes after
    // it.
    QCOMPARE(*PRINT_HISTORY[0].data, copy);
    QCOMPARE(*PRINT_HISTORY[1].data, kSale);
    QVERIFY(log_messages(*w.app).contains("ℹ️ REPRINT COPY #INV-7"));
  }

  // Each invoice copy appends its marks to the entry it reprints, so a copy of a copy carries them
  // twice.
  void invoice_copy_marks_shop_and_number_each_time() {
    ReprintWindow w;
    QVERIFY(w.print("/print-raw", kInvoice));
    struct Round {
      // The shop name and the number as they should be stored, and the heading text to look for in
      // the bytes.
      std::string toko, number, heading;  // the invoice heading shows the shop upper-cased
    };
    // The second round reprints the first copy's own entry.
    for (const Round& round : {Round{"Toko A (COPY)", "INV-9 (CP)", "TOKO A (COPY)"},
                               Round{"Toko A (COPY) (COPY)", "INV-9 (CP) (CP)", "TOKO A (COPY) (COPY)"}}) {
      // Counts the files before this round, so each round must add exactly one.
      const std::size_t printed_before = documents(w.sandbox, "Gudang").size();
      // Row 0 is the newest entry: the invoice in the first round, the first copy in the second.
      w.select_row(0);
      const auto boxes = w.reprint({QMessageBox::No, QMessageBox::Ok}, 2);
      QCOMPARE(boxes.size(), std::size_t(2));
      QCOMPARE(boxes[1].text, kSentCopy);
      const auto files = documents(w.sandbox, "Gudang");
      QCOMPARE(files.size(), printed_before + 1);
      const std::string printed = read_bytes(files.back());
      QVERIFY(printed.find(round.heading) != std::string::npos);
      QVERIFY(printed.find(round.number) != std::string::npos);
      QCOMPARE(printed,
               kirna::render::generate_invoice_bytes(with(kInvoice, {{"toko", round.toko}, {"noinvoice", round.number}})));
      // The log names the marked number, for example "INV-9 (CP)".
      QVERIFY(log_messages(*w.app).contains(QString::fromStdString("ℹ️ REPRINT COPY #" + round.number)));
    }
    // The oldest entry, at the back, still holds the invoice as it was posted.
    QCOMPARE(*PRINT_HISTORY.back().data, kInvoice);
    // Invoices and their copies only ever reach the "Gudang" printer.
    QVERIFY(documents(w.sandbox, "Kasir").empty());
  }

  // Yes resends the entry's bytes without marks.
  void original_reprint_prints_the_same_bytes() {
    ReprintWindow w;
    // Without a number the log falls back to "#None".
    const json sale = with(kSale, {{"noinvoice", nullptr}});
    QVERIFY(w.print("/print-raw", sale));
    w.select_row(0);
    // Yes chooses the original, then Ok closes the Info box.
    const auto boxes = w.reprint({QMessageBox::Yes, QMessageBox::Ok}, 2);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[1].title, QString("Info"));
    QCOMPARE(boxes[1].text, kSentOriginal);
    const auto files = documents(w.sandbox, "Kasir");
    QCOMPARE(files.size(), std::size_t(2));
    // The second file is byte for byte the same as the first print.
    QCOMPARE(read_bytes(files[1]), read_bytes(files[0]));
    QVERIFY(log_messages(*w.app).contains("⚠️ REPRINT ASLI #None"));
    // The newest entry carries the sale's data unchanged.
    QCOMPARE(*PRINT_HISTORY[0].data, sale);
  }

  // Cancel and a closed box must behave the same way.
  void cancel_or_closing_prints_nothing_data() {
    QTest::addColumn<QMessageBox::StandardButton>("press");
    QTest::newRow("Cancel") << QMessageBox::Cancel;
    // No box has a NoButton button, so answer_boxes closes the box instead.
    QTest::newRow("closed") << QMessageBox::NoButton;  // no such button: the box is closed
  }
  // Either answer must leave the spool folder, the history and the log as they were.
  void cancel_or_closing_prints_nothing() {
    QFETCH(QMessageBox::StandardButton, press);
    ReprintWindow w;
    QVERIFY(w.print("/print-raw", kSale));
    // A snapshot of the log, compared whole at the end.
    const QStringList lines = log_messages(*w.app);
    w.select_row(0);
    // Only the mode box is answered.
    const auto boxes = w.reprint({press}, 1);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].text, kChooseMode);
    QVERIFY(no_box_within(500));  // no "Info" either
    QCOMPARE(documents(w.sandbox, "Kasir").size(), std::size_t(1));
    QCOMPARE(PRINT_HISTORY.size(), std::size_t(1));
    // The log is compared line for line, not just by count.
    QCOMPARE(log_messages(*w.app), lines);
  }

  // A reprint that cannot reach the agent shows an error naming the address, while the server
  // keeps running.
  void no_connection_shows_the_error_box() {
    ReprintWindow w;
    QVERIFY(w.print("/print-raw", kSale));
    // A loopback port that nothing listens on.
    const int closed = kirna::testing::free_loopback_port();
    // Only the setting changes; the running server stays on its old port, and the reprint posts to
    // the new one.
    CFG.set(&Settings::PORT, std::int64_t{closed});
    w.select_row(0);
    const auto boxes = w.reprint({QMessageBox::Yes, QMessageBox::Ok}, 2);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[1].title, QString("Error"));
    QCOMPARE(boxes[1].icon, QMessageBox::Critical);
    // The message text is passed as the failure note, so a mismatch shows what the box actually
    // said.
    QVERIFY2(boxes[1].text.contains(QString("127.0.0.1:%1/print-raw").arg(closed)), qPrintable(boxes[1].text));
    // Nothing new is spooled; the single file is the first print.
    QCOMPARE(documents(w.sandbox, "Kasir").size(), std::size_t(1));
    // The agent's own server is still up after the failed post.
    QVERIFY(w.app->serving());
  }

  // A delivery note goes back to /print-surat-jalan unchanged; "copy" is not
  // offered, since the note has no place for the marks.
  void delivery_note_reprints_only_unmarked_data() {
    // Each row posts the delivery note with or without a "type" field.
    QTest::addColumn<QString>("type_field");
    // An empty string here means the note is posted without a "type" field.
    QTest::newRow("no type field") << QString();
    // The type names the delivery-note endpoint itself.
    QTest::newRow("type surat_jalan") << QString("surat_jalan");
  }
  // No leaves everything as it was; Yes resends the note unmarked to "Gudang".
  void delivery_note_reprints_only_unmarked() {
    QFETCH(QString, type_field);
    ReprintWindow w;
    // The same note is used for the post and for the expected bytes.
    const json note = type_field.isEmpty() ? kTransfer : with(kTransfer, {{"type", type_field.toStdString()}});
    QVERIFY(w.print("/print-surat-jalan", note));
    const QString question =
        "Surat jalan #SJ-9 dicetak ulang apa adanya, tanpa tanda SALINAN (tanda salinan hanya untuk struk dan "
        "invoice).\n\nCetak ulang sekarang?";

    w.select_row(0);
    // No is the only press; after it no second box may come.
    auto boxes = w.reprint({QMessageBox::No}, 1);
    QVERIFY(no_box_within(500));
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Cetak Ulang"));
    QCOMPARE(boxes[0].text, question);
    // The box offers only Yes and No; there is no copy mode here.
    QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(documents(w.sandbox, "Gudang").size(), std::size_t(1));

    // The same row is still selected; Yes, then Ok on the Info box.
    boxes = w.reprint({QMessageBox::Yes, QMessageBox::Ok}, 2);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[1].text, kSentOriginal);
    const auto files = documents(w.sandbox, "Gudang");
    QCOMPARE(files.size(), std::size_t(2));
    // The resent bytes are what the delivery-note renderer makes from the posted note.
    QCOMPARE(read_bytes(files[1]), kirna::render::generate_surat_jalan_bytes(note));
    QCOMPARE(read_bytes(files[1]), read_bytes(files[0]));
    QVERIFY(documents(w.sandbox, "Kasir").empty());  // never a receipt
    QCOMPARE(PRINT_HISTORY.size(), std::size_t(2));
    // The new entry stays a delivery note, so it can be reprinted the same way again.
    QCOMPARE(PRINT_HISTORY[0].type, std::string("surat_jalan"));
    QVERIFY(log_messages(*w.app).contains("⚠️ REPRINT ASLI SURAT JALAN #SJ-9"));
  }

  // A sale that a client sent to /print-raw as "surat_jalan" was printed as
  // a receipt, and is reprinted as one, marks included.
  void sale_typed_surat_jalan_stays_a_receipt() {
    // A sale typed "surat_jalan" but posted to /print-raw is reprinted as a receipt, with the copy
    // marks.
    ReprintWindow w;
    // With seconds at zero the mark shows 14:20.
    w.app->set_reprint_clock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 20)); });
    const json sale = with(kSale, {{"type", "surat_jalan"}});
    QVERIFY(w.print("/print-raw", sale));
    w.select_row(0);
    // The receipt box is offered here, not the delivery-note question.
    const auto boxes = w.reprint({QMessageBox::No, QMessageBox::Ok}, 2);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[0].text, kChooseMode);
    const auto files = documents(w.sandbox, "Kasir");
    QCOMPARE(files.size(), std::size_t(2));
    QVERIFY(read_bytes(files[1]).find("** SALINAN / COPY (05/03 14:20) **") != std::string::npos);
    // Nothing goes to the delivery-note printer.
    QVERIFY(documents(w.sandbox, "Gudang").empty());
  }

  // A PDF note is resent unmarked to /print-pdf, through the recording route.
  void pdf_note_goes_back_to_print_pdf_unchanged() {
    // Every /print-pdf post is recorded and nothing is printed.
    ReprintWindow w(/*record_pdf_posts=*/true);
    // An extra "print_settings" field checks that the body is resent whole, not rebuilt from the
    // URL and printer alone.
    const json request = {{"url", "https://erp.example/nota/7.pdf"}, {"printer_name", "Gudang"},
                          {"print_settings", "fit"}};
    // The entry as the PDF endpoint makes it, through the window hook.
    w.app->add_history("10:00:00", "nota_pdf", "Gudang", "https://erp.example/nota/7.pdf", request);
    // The entry added by hand is the newest row.
    w.select_row(0);
    const auto boxes = w.reprint({QMessageBox::Yes, QMessageBox::Ok}, 2);
    QCOMPARE(boxes.size(), std::size_t(2));
    // Only the start of the question is checked.
    QVERIFY(boxes[0].text.startsWith("Nota PDF ini dicetak ulang apa adanya"));
    QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(boxes[1].text, kSentOriginal);
    const auto posts = w.pdf_posts();
    // Exactly one post, so the reprint did not retry or send twice.
    QCOMPARE(posts.size(), std::size_t(1));
    QCOMPARE(posts[0].path, std::string("/print-pdf"));
    // The body is identical to the stored request, extra field included.
    QCOMPARE(posts[0].body, request);
    // No receipt was spooled alongside it.
    QVERIFY(documents(w.sandbox, "Kasir").empty());
    QVERIFY(log_messages(*w.app).contains("⚠️ REPRINT ASLI NOTA PDF https://erp.example/nota/7.pdf"));
  }
};

// Creates the QApplication the widgets need and runs every slot of ReprintTest.
QTEST_MAIN(ReprintTest)
#include "reprint_test.moc"
