// The restaurant printer table with its editor and the API token row, driven
// through their widgets: every change reaches printers.json and config.ini,
// Test ends in a file in the spooler folder, and a renewed token is the only
// one the running server accepts.
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <httplib.h>

#include "render/fixed_sequences.h"
#include "service/spool_raw.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "shell/resto_printer_dialog.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::PrinterRow;
using kirna::settings::PrinterTable;
using kirna::settings::Settings;
using kirna::testing::log_messages;
using kirna::testing::ShellSandbox;
using kirna::testing::when_modal;

namespace {

namespace fs = std::filesystem;

// Fields in the order alias, printer, characters per line, enabled, the same order that rows()
// shows.
const PrinterRow kDapur{"dapur", "Kasir", 48, true};
// A second row whose printer differs from kDapur's, enabled at 32 characters per line.
const PrinterRow kBar{"bar", "Gudang", 32, true};
// The box text that Ubah, Hapus and Test give when no row is selected.
const QString kNoSelection = "Pilih satu baris dulu.";

// The window in Resto mode, whose tab holds the restaurant panel.
struct Panel {
  // The mode is set before the window is built, so the window opens in Resto mode with its resto
  // tab. Pass `serve` true to start the HTTP server as well.
  explicit Panel(ShellSandbox& sandbox, bool serve = false) {
    CFG.set(&Settings::MODE, std::string("resto"));
    app = sandbox.make_window(root, serve);
    root.show();
  }
  template <class T>
  T* find(const char* name) {
    // Looks only inside the resto tab and returns null if no child has that name and type.
    return app->tab_resto->findChild<T*>(name);
  }
  // Calls click() directly, so a confirmation box blocks this call until it is answered.
  void click(const char* button) { find<QPushButton>(button)->click(); }
  void select(int row) {
    QTreeWidget* tree = find<QTreeWidget>("tree_resto");
    // Clears first so that exactly one row is selected.
    tree->clearSelection();
    tree->topLevelItem(row)->setSelected(true);
  }
  // Each row of the table as "alias|printer|cpl|aktif".
  QStringList rows() {
    // The enabled column is read as shown, "ya" or "tidak".
    QStringList shown;
    QTreeWidget* tree = find<QTreeWidget>("tree_resto");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = tree->topLevelItem(i);
      shown << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join('|');
    }
    return shown;
  }

  // Hosts the window, whose tab_resto holds the panel.
  QMainWindow root;
  std::unique_ptr<kirna::shell::AgentApp> app;
};

// What a message box said, and that one came at all.
struct BoxSeen {
  // Stays false if no message box opened, so the tests can tell "no box" apart from a box with
  // empty text.
  bool seen = false;
  QString title;
  QString text;
};

// Presses `button` on the next message box and notes its texts; then runs
// `after` (which may wait for a following box).
QPointer<QTimer> answer_box(std::shared_ptr<BoxSeen> seen, QMessageBox::StandardButton button = QMessageBox::Ok,
                            std::function<void()> after = {}) {
  // The pressed button must exist on the box; the callers pass only Ok, Yes or No to boxes that
  // have them.
  return when_modal([seen, button, after](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // Modals other than message boxes, such as the printer dialog, are left alone here.
    if (!box) return;
    seen->seen = true;
    seen->title = box->windowTitle();
    seen->text = box->text();
    // The texts are noted before the click closes the box.
    box->button(button)->click();
    // Runs only after the click, which lets a caller arm a watcher for a box that opens once this
    // one has closed.
    if (after) after();
  });
}

// The restaurant dialog's controls, found by name.
struct DialogView {
  // Each control is found by object name and is null when missing.
  explicit DialogView(QDialog& d)
      : dialog(&d),
        alias(d.findChild<QLineEdit*>("resto_alias")),
        printer(d.findChild<QComboBox*>("resto_printer")),
        cpl(d.findChild<QComboBox*>("resto_cpl")),
        aktif(d.findChild<QCheckBox*>("resto_aktif")),
        simpan(d.findChild<QPushButton*>("resto_simpan")),
        batal(d.findChild<QPushButton*>("resto_batal")) {}
  // True only when all six controls were found; on_dialog runs its work only then.
  bool complete() const { return alias && printer && cpl && aktif && simpan && batal; }
  // Types `alias_text` over the alias and picks the printer and width.
  void enter(const QString& alias_text, const QString& printer_name, const QString& width, bool enabled) {
    // Select-all plus Backspace empties the field, then the text is typed key by key so it goes
    // through the line edit's own input handling.
    alias->selectAll();
    QTest::keyClick(alias, Qt::Key_Backspace);
    QTest::keyClicks(alias, alias_text);
    // A name that is not in the list gives -1 from findText, which leaves no printer chosen.
    printer->setCurrentIndex(printer->findText(printer_name));
    cpl->setCurrentIndex(cpl->findText(width));
    aktif->setChecked(enabled);
  }
  // Presses "Simpan"; a box it opens over the dialog is answered and told.
  std::shared_ptr<BoxSeen> save() {
    // A box that opens over the dialog is answered from inside the click.
    auto box = std::make_shared<BoxSeen>();
    // Armed before the click, since the box runs modally inside it.
    QPointer<QTimer> poller = answer_box(box);
    simpan->click();
    delete poller;  // no box came: the click has returned without one
    return box;
  }
  // The dialog, used to read its title and whether it is still visible.
  QDialog* dialog;
  QLineEdit* alias;
  QComboBox* printer;
  QComboBox* cpl;
  QCheckBox* aktif;
  QPushButton* simpan;
  QPushButton* batal;
};

// Runs `work` on the next modal restaurant dialog; closes it with "Batal"
// afterwards when it is still open, so a failed step cannot hang the test.
// `opened` tells whether the dialog came.
QPointer<QTimer> on_dialog(std::shared_ptr<bool> opened, std::function<void(DialogView&)> work) {
  // Only the resto printer dialog is handled; any other modal is skipped.
  return when_modal([opened, work](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || dialog->objectName() != "dialog_printer_resto") return;
    DialogView view(*dialog);
    *opened = view.complete();
    if (*opened) work(view);
    // Rejecting a dialog that is still open ends its modal loop, so the click that opened it
    // returns.
    if (dialog->isVisible()) dialog->reject();
  });
}

// Reads the file whole in binary mode, with no line-ending translation.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of `key` in a config.ini text ("" when blank; nullopt when the
// key is missing).
std::optional<std::string> ini_value(const std::string& ini, const std::string& key) {
  // The keys passed in are plain letters and go into the pattern as they are.
  std::smatch match;
  // Matches "key = value" at the start of the text or after a newline, ignoring case; the value
  // runs to the line end. "printerdapur = Kasir" gives "Kasir" and "printerdapur = " gives "".
  const std::regex line("(^|\\n)" + key + " = ([^\\r\\n]*)", std::regex::icase);
  if (!std::regex_search(ini, match, line)) return std::nullopt;
  return match[2].str();
}

// The .prn files in a printer's spool folder.
std::vector<fs::path> spooled(const fs::path& folder) {
  std::vector<fs::path> files;
  // A folder that does not exist counts as no files.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".prn") files.push_back(entry.path());
  }
  return files;
}

// GET /status on the in-process server, answered on another thread while the
// GUI thread keeps spinning (the server may need it for the window hook).
int status_with_token(int port, const std::string& token) {
  // Waits at most 5 s to connect and 10 s for the reply; a failed request yields -1.
  auto answer = std::async(std::launch::async, [port, token] {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    // The token goes in an "Authorization: Bearer" header.
    const auto result = client.Get("/status", {{"Authorization", "Bearer " + token}});
    return result ? result->status : -1;
  });
  const bool answered = QTest::qWaitFor(
      [&answer] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000);
  // -2 means no answer within 15 s; -1 means the request failed.
  return answered ? answer.get() : -2;
}

}  // namespace

// Drives the resto panel through its widgets and checks the table, printers.json, config.ini, the
// spooler, the log and the server's token.
class RestoPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // Suggestions go dapur, bar, pesanan, then printer1, printer2 and so on, and the first name not
  // taken wins. With printer1 free but printer2 taken, printer1 comes back.
  void suggested_alias_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("empty table") << QStringList{} << "dapur";
    QTest::newRow("bar only") << QStringList{"bar"} << "dapur";
    QTest::newRow("dapur") << QStringList{"dapur"} << "bar";
    QTest::newRow("dapur and bar") << QStringList{"dapur", "bar"} << "pesanan";
    QTest::newRow("all three") << QStringList{"pesanan", "bar", "dapur"} << "printer1";
    QTest::newRow("all three and printer1") << QStringList{"dapur", "bar", "pesanan", "printer1"} << "printer2";
    QTest::newRow("a gap at printer1") << QStringList{"dapur", "bar", "pesanan", "printer2"} << "printer1";
  }
  void suggested_alias() {
    QFETCH(QStringList, taken);
    QFETCH(QString, suggested);
    PrinterTable rows;
    // Only the aliases matter for the suggestion; each row uses the same printer, width and state.
    for (const QString& alias : taken) rows.push_back({alias.toStdString(), "Kasir", 48, true});
    QCOMPARE(QString::fromStdString(kirna::shell::suggested_alias(rows)), suggested);
  }

  void panel_shows_the_table_and_the_token() {
    ShellSandbox sandbox;
    // The table is saved before the window is built, so the panel shows it from the start.
    kirna::settings::save_printers(PrinterTable{kDapur, {"bar", "Gudang", 32, false}});
    Panel panel(sandbox);
    auto* tree = panel.find<QTreeWidget>("tree_resto");
    QVERIFY(tree);
    QCOMPARE(tree->accessibleName(), QString("Printer Dapur / Bar / Pesanan"));
    QCOMPARE(tree->headerItem()->text(0) + "," + tree->headerItem()->text(1) + "," + tree->headerItem()->text(2) +
                 "," + tree->headerItem()->text(3),
             QString("Alias,Printer Windows,CPL,Aktif"));
    QCOMPARE(tree->header()->sectionResizeMode(1), QHeaderView::Stretch);
    QCOMPARE(tree->header()->sectionResizeMode(0), QHeaderView::Interactive);
    // The disabled "bar" row shows "tidak".
    QCOMPARE(panel.rows(), (QStringList{"dapur|Kasir|48|ya", "bar|Gudang|32|tidak"}));

    auto* token = panel.find<QLineEdit>("ent_token");
    QVERIFY(token);
    QVERIFY(token->isReadOnly());
    QCOMPARE(token->accessibleName(), QString("Token API"));
    // The field shows the token currently held in the configuration.
    QCOMPARE(token->text().toStdString(), CFG.get(&Settings::API_TOKEN));
    QVERIFY(!token->text().isEmpty());

    // Tab walks the panel in layout order (and then on through the window).
    QStringList order;
    // Walks the focus chain from the tree until it gets back to the tree, keeping only the widgets
    // that take Tab focus.
    QWidget* widget = tree;
    do {
      if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != tree);
    // Only the first eight are checked, because the chain goes on through the rest of the window.
    QCOMPARE(order.mid(0, 8), (QStringList{"tree_resto", "btn_resto_tambah", "btn_resto_ubah", "btn_resto_hapus",
                                 "btn_resto_test", "ent_token", "btn_token_baru", "btn_token_salin"}));
  }

  void add_opens_the_dialog_with_the_suggested_alias() {
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur, kBar});
    Panel panel(sandbox);
    // Set by on_dialog once it has found the dialog with all its controls.
    auto opened = std::make_shared<bool>(false);
    QString title, alias, printer, cpl, focus, names, tab_order;
    bool enabled = false, fixed = false;
    // Armed before the click, because the dialog opens modally inside it.
    on_dialog(opened, [&](DialogView& view) {
      title = view.dialog->windowTitle();
      alias = view.alias->text();
      printer = view.printer->currentText();
      cpl = view.cpl->currentText();
      enabled = view.aktif->isChecked();
      focus = view.dialog->focusWidget() ? view.dialog->focusWidget()->objectName() : QString();
      fixed = view.dialog->minimumSize() == view.dialog->maximumSize();
      names = QStringList{view.alias->accessibleName(), view.printer->accessibleName(), view.cpl->accessibleName(),
                          view.aktif->accessibleName(), view.simpan->accessibleName(), view.batal->accessibleName()}
                  .join(',');
      QStringList order;
      QWidget* widget = view.alias;
      do {
        if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
        widget = widget->nextInFocusChain();
      } while (widget != view.alias);
      tab_order = order.join(',');
      view.batal->click();
    });
    // Returns once the work has pressed Batal and the dialog has closed.
    panel.click("btn_resto_tambah");
    QVERIFY(*opened);
    QCOMPARE(title, QString("Printer Resto — Tambah"));
    // dapur and bar are taken, so the next suggestion is "pesanan".
    QCOMPARE(alias, QString("pesanan"));
    // No printer is chosen at first.
    QCOMPARE(printer, QString());
    QCOMPARE(cpl, QString("48"));
    QVERIFY(enabled);
    QCOMPARE(focus, QString("resto_alias"));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QVERIFY(fixed);
    QCOMPARE(names, QString("Alias,Printer Windows,Lebar CPL,Aktif,Simpan,Batal"));
    QCOMPARE(tab_order, QString("resto_alias,resto_printer,resto_cpl,resto_aktif,resto_simpan,resto_batal"));
    // Batal stores nothing.
    QCOMPARE(*kirna::settings::resto_printers(), (PrinterTable{kDapur, kBar}));
    // The log still holds a single line, as it does in the other tests here that change nothing.
    QCOMPARE(log_messages(*panel.app).size(), 1);
  }

  // The typed alias is trimmed and lower-cased before it is stored, shown and logged.
  void add_stores_the_trimmed_lower_case_alias() {
    ShellSandbox sandbox;
    Panel panel(sandbox);
    auto opened = std::make_shared<bool>(false);
    bool closed = false;
    auto refusal = std::make_shared<BoxSeen>();
    on_dialog(opened, [&](DialogView& view) {
      // Blanks and a capital letter, the "Gudang" printer, width 40, disabled.
      view.enter(" Dapur ", "Gudang", "40", false);
      refusal = view.save();
      closed = !view.dialog->isVisible();
    });
    panel.click("btn_resto_tambah");
    QVERIFY(*opened);
    // Any box here would be a refusal; its text is shown if the check fails.
    QVERIFY2(!refusal->seen, qPrintable(refusal->text));
    // A successful save closes the dialog.
    QVERIFY(closed);
    const PrinterTable expected{{"dapur", "Gudang", 40, false}};
    QCOMPARE(*kirna::settings::resto_printers(), expected);
    // The file on disk parses back to the same table.
    QCOMPARE(kirna::settings::parse_printers_file(read_file(sandbox.dir() / "printers.json")), expected);
    QCOMPARE(panel.rows(), QStringList{"dapur|Gudang|40|tidak"});
    // The log line names the alias, the printer and "nonaktif" for a disabled row.
    QCOMPARE(log_messages(*panel.app).last(), QString("💾 Printer \"dapur\" -> Gudang (nonaktif)"));
  }

  // Each row is refused with a box titled "Printer Resto" and the given text, while the dialog
  // stays open.
  void refused_input_keeps_the_dialog_open_data() {
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("message");
    QTest::newRow("no printer chosen") << "pesanan" << "" << "Pilih printer Windows-nya.";
    // Checked after trimming and lower-casing, so it clashes with the stored "dapur".
    QTest::newRow("taken, typed with blanks and capitals")
        << " Dapur " << "Gudang" << "Alias \"dapur\" sudah ada di daftar.";
    // "kasir" is taken by the receipt printer setting.
    QTest::newRow("reserved kasir") << "kasir" << "Gudang" << "Alias \"kasir\" sudah dipakai kolom Printer Struk di atas.";
    // Matched case-insensitively: "Invoice" clashes with "invoice".
    QTest::newRow("reserved invoice, any case")
        << "Invoice" << "Gudang" << "Alias \"invoice\" sudah dipakai kolom Printer Invoice di atas.";
    const QString pattern =
        "Alias hanya huruf kecil, angka, - dan _ (maks 32), diawali huruf/angka. Contoh: dapur, bar, pesanan";
    // A blank inside the alias breaks the allowed pattern.
    QTest::newRow("blank inside") << "meja 1" << "Gudang" << pattern;
    // The alias is checked before the printer, so the pattern message comes first.
    QTest::newRow("empty alias is named before the empty printer") << "" << "" << pattern;
  }
  void refused_input_keeps_the_dialog_open() {
    QFETCH(QString, alias);
    QFETCH(QString, printer);
    QFETCH(QString, message);
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur});
    // printers.json must stay byte for byte as it was.
    const std::string file_before = read_file(sandbox.dir() / "printers.json");
    Panel panel(sandbox);
    auto opened = std::make_shared<bool>(false);
    auto box = std::make_shared<BoxSeen>();
    bool still_open = false;
    QString kept_alias;
    on_dialog(opened, [&](DialogView& view) {
      view.enter(alias, printer, "48", true);
      box = view.save();
      still_open = view.dialog->isVisible();
      kept_alias = view.alias->text();
    });
    panel.click("btn_resto_tambah");
    QVERIFY(*opened);
    QVERIFY(box->seen);
    QCOMPARE(box->title, QString("Printer Resto"));
    QCOMPARE(box->text, message);
    QVERIFY(still_open);
    // The alias field keeps the text as typed, blanks and capitals included.
    QCOMPARE(kept_alias, alias);
    QCOMPARE(*kirna::settings::resto_printers(), PrinterTable{kDapur});
    QCOMPARE(read_file(sandbox.dir() / "printers.json"), file_before);
  }

  // Editing may keep the row's own alias, and a double click on a row opens that row's dialog.
  void edit_keeps_its_own_alias_and_double_click_opens_it() {
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur, kBar});
    Panel panel(sandbox);

    // "Ubah" on the first row, saved under its own alias.
    auto opened = std::make_shared<bool>(false);
    QString title;
    bool closed = false;
    auto refusal = std::make_shared<BoxSeen>();
    on_dialog(opened, [&](DialogView& view) {
      title = view.dialog->windowTitle();
      // The row's own alias is allowed here, though on Tambah it would clash.
      view.enter("dapur", "Gudang", "42", true);
      refusal = view.save();
      closed = !view.dialog->isVisible();
    });
    panel.select(0);
    panel.click("btn_resto_ubah");
    QVERIFY(*opened);
    QCOMPARE(title, QString("Printer Resto — Ubah"));
    QVERIFY2(!refusal->seen, qPrintable(refusal->text));
    QVERIFY(closed);
    // The edited row is replaced in place; the order stays the same.
    QCOMPARE(*kirna::settings::resto_printers(), (PrinterTable{{"dapur", "Gudang", 42, true}, kBar}));
    QCOMPARE(panel.rows(), (QStringList{"dapur|Gudang|42|ya", "bar|Gudang|32|ya"}));

    // A double click on the second row edits that row.
    auto opened_again = std::make_shared<bool>(false);
    QString alias, printer, cpl;
    on_dialog(opened_again, [&](DialogView& view) {
      alias = view.alias->text();
      printer = view.printer->currentText();
      cpl = view.cpl->currentText();
      view.batal->click();
    });
    auto* tree = panel.find<QTreeWidget>("tree_resto");
    // Row 1's rectangle in viewport coordinates, so the clicks land on it.
    const QRect second = tree->visualItemRect(tree->topLevelItem(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second.center());
    // The single click first selects the row; the double click then opens it.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(*opened_again);
    // The dialog is filled from the clicked row.
    QCOMPARE(alias + "|" + printer + "|" + cpl, QString("bar|Gudang|32"));
  }

  // A stored printer that is not among the offered printers is kept when the row is saved.
  void edit_keeps_a_printer_that_is_no_longer_offered() {
    ShellSandbox sandbox;
    // "Dicabut" has no spool folder and is not among the offered printers.
    kirna::settings::save_printers(PrinterTable{{"dapur", "Dicabut", 44, true}});
    Panel panel(sandbox);
    auto opened = std::make_shared<bool>(false);
    auto refusal = std::make_shared<BoxSeen>();
    on_dialog(opened, [&](DialogView& view) {
      // Only the enabled box changes; the printer is left as the dialog filled it.
      view.aktif->setChecked(false);
      refusal = view.save();
    });
    panel.select(0);
    panel.click("btn_resto_ubah");
    QVERIFY(*opened);
    QVERIFY2(!refusal->seen, qPrintable(refusal->text));
    QCOMPARE(*kirna::settings::resto_printers(), (PrinterTable{{"dapur", "Dicabut", 44, false}}));
  }

  // dapur is row 1 here. Deleting it removes the row and clears the kitchen printer setting.
  void delete_asks_and_empties_the_kitchen_settings() {
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kBar, kDapur});
    // Saving the table also writes the kitchen printer, dapur's "Kasir", into config.ini.
    QCOMPARE(ini_value(read_file(kirna::settings::config_path()), "printerdapur"), std::optional<std::string>("Kasir"));
    Panel panel(sandbox);

    // No keeps the row.
    auto no = std::make_shared<BoxSeen>();
    // Answers the confirmation with No.
    answer_box(no, QMessageBox::No);
    panel.select(1);
    panel.click("btn_resto_hapus");
    QVERIFY(no->seen);
    QCOMPARE(no->title, QString("Hapus Printer"));
    QCOMPARE(no->text, QString("Hapus alias \"dapur\" (Kasir)?\nTiket yang dikirim ke alias ini akan ditolak sampai "
                               "alias dibuat lagi."));
    // After No, both rows are still there.
    QCOMPARE(kirna::settings::resto_printers()->size(), std::size_t{2});

    auto yes = std::make_shared<BoxSeen>();
    answer_box(yes, QMessageBox::Yes);
    panel.select(1);
    panel.click("btn_resto_hapus");
    QVERIFY(yes->seen);
    QCOMPARE(*kirna::settings::resto_printers(), PrinterTable{kBar});
    QCOMPARE(panel.rows(), QStringList{"bar|Gudang|32|ya"});
    // With no dapur row left, the setting is emptied.
    QCOMPARE(CFG.get(&Settings::PRINTER_DAPUR), std::string());
    // The key stays in config.ini with an empty value rather than being removed.
    QCOMPARE(ini_value(read_file(kirna::settings::config_path()), "printerdapur"), std::optional<std::string>(""));
    QCOMPARE(log_messages(*panel.app).last(), QString("🗑️ Printer \"dapur\" dihapus."));
  }

  // Each button needs a selected row.
  void buttons_without_a_selection_ask_for_one_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Ubah") << "btn_resto_ubah";
    QTest::newRow("Hapus") << "btn_resto_hapus";
    QTest::newRow("Test") << "btn_resto_test";
  }
  void buttons_without_a_selection_ask_for_one() {
    QFETCH(QString, button);
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur});
    Panel panel(sandbox);
    auto box = std::make_shared<BoxSeen>();
    answer_box(box);
    // The button's object name as a char pointer for find().
    panel.click(button.toUtf8().constData());
    QVERIFY(box->seen);
    QCOMPARE(box->title, QString("Printer Resto"));
    QCOMPARE(box->text, kNoSelection);
    // Nothing else happened: no second box, no print, no change.
    QTest::qWait(200);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(*kirna::settings::resto_printers(), PrinterTable{kDapur});
    // Not even Test spooled a file.
    QVERIFY(spooled(sandbox.spool_dir() / "Kasir").empty());
    QCOMPARE(log_messages(*panel.app).size(), 1);
  }

  // Test prints even on a disabled row, to that row's printer and width.
  void test_prints_on_a_disabled_row() {
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur, {"bar", "Gudang", 32, false}});
    Panel panel(sandbox);
    // Taken before the click; test_bytes includes the time.
    const QDateTime before = QDateTime::currentDateTime();
    panel.select(1);
    panel.click("btn_resto_test");
    const fs::path folder = sandbox.spool_dir() / "Gudang";
    QTRY_COMPARE_WITH_TIMEOUT(spooled(folder).size(), std::size_t{1}, 10000);
    const fs::path file = spooled(folder).front();
    // The file name ends with the test job's name for the alias.
    QVERIFY2(QString::fromStdString(file.filename().string()).endsWith("-Kirna test bar.prn"),
             file.filename().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(log_messages(*panel.app).last(), QString("🖨️ TEST bar -> Gudang"), 10000);
    const QDateTime after = QDateTime::currentDateTime();
    const std::string bytes = read_file(file);
    // The minute may change between the click and the check, so either time's bytes are accepted.
    QVERIFY(bytes == kirna::render::test_bytes(32, before) || bytes == kirna::render::test_bytes(32, after));
  }

  // Test waits for the print lock off the GUI thread and prints once the lock is free.
  void test_waits_for_the_print_lock_without_holding_up_the_window() {
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur});
    Panel panel(sandbox);
    const fs::path folder = sandbox.spool_dir() / "Kasir";
    {
      // Holds the lock until the end of this block.
      std::lock_guard busy(kirna::service::_PRINT_LOCK);
      panel.select(0);
      panel.click("btn_resto_test");  // returns although the lock is taken
      // The event loop keeps running while the lock is held.
      QTest::qWait(300);
      // Nothing prints while the lock is taken.
      QVERIFY(spooled(folder).empty());
    }
    // Once the lock is released at the end of the block, the waiting print goes through.
    QTRY_COMPARE_WITH_TIMEOUT(spooled(folder).size(), std::size_t{1}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(log_messages(*panel.app).last(), QString("🖨️ TEST dapur -> Kasir"), 10000);
  }

  // A failed print shows a "Gagal" box starting with the printer name, and adds no log line.
  void failing_test_shows_the_printer_and_the_failure() {
    ShellSandbox sandbox;
    // A printer with no spool folder, so the print fails.
    kirna::settings::save_printers(PrinterTable{{"dapur", "Hilang", 48, true}});
    Panel panel(sandbox);
    auto box = std::make_shared<BoxSeen>();
    answer_box(box);
    panel.select(0);
    panel.click("btn_resto_test");
    // The box may come later than the click, because the print runs off the GUI thread.
    QTRY_VERIFY_WITH_TIMEOUT(box->seen, 10000);
    QCOMPARE(box->title, QString("Gagal"));
    QCOMPARE(box->text, QString("Hilang: (1801, 'OpenPrinter', 'The printer name is invalid.')"));
    // A failed Test adds no log line.
    QCOMPARE(log_messages(*panel.app).size(), 1);
  }

  // The clipboard gets the token alone, with nothing kept from before and nothing appended.
  void copy_puts_exactly_the_token_on_the_clipboard() {
    ShellSandbox sandbox;
    Panel panel(sandbox);
    // A different value with a newline, so the check shows that it was replaced whole.
    QGuiApplication::clipboard()->setText("old\n");
    panel.click("btn_token_salin");
    const QString token = QString::fromStdString(CFG.get(&Settings::API_TOKEN));
    // The token is 24 characters long.
    QCOMPARE(token.size(), 24);
    QCOMPARE(QGuiApplication::clipboard()->text(), token);
    QCOMPARE(log_messages(*panel.app).last(), QString("📋 Token API disalin ke clipboard."));
  }

  // After Yes, the running server takes only the new token: the old one gets 401.
  void new_token_replaces_the_old_one_at_once() {
    ShellSandbox sandbox;
    // The server is started so that tokens can be checked over HTTP.
    Panel panel(sandbox, /*serve=*/true);
    QVERIFY(panel.app->serving());
    const std::string old_token = CFG.get(&Settings::API_TOKEN);
    // Before the change, the old token is accepted.
    QCOMPARE(status_with_token(sandbox.port(), old_token), 200);

    // No changes nothing.
    auto no = std::make_shared<BoxSeen>();
    // No leaves the token as it was.
    answer_box(no, QMessageBox::No);
    panel.click("btn_token_baru");
    QVERIFY(no->seen);
    QCOMPARE(no->title, QString("Token Baru"));
    QCOMPARE(no->text, QString("Buat token baru? Semua perangkat KirnaResto-OS harus diisi ulang."));
    QCOMPARE(CFG.get(&Settings::API_TOKEN), old_token);

    auto yes = std::make_shared<BoxSeen>();
    answer_box(yes, QMessageBox::Yes);
    panel.click("btn_token_baru");
    QVERIFY(yes->seen);
    const std::string new_token = CFG.get(&Settings::API_TOKEN);
    QVERIFY(new_token != old_token);
    // 24 characters from letters, digits, "_" and "-".
    QVERIFY(std::regex_match(new_token, std::regex("[A-Za-z0-9_-]{24}")));
    QCOMPARE(panel.find<QLineEdit>("ent_token")->text().toStdString(), new_token);
    // The new token is also written to config.ini.
    QCOMPARE(ini_value(read_file(kirna::settings::config_path()), "apitoken"), std::optional<std::string>(new_token));
    QCOMPARE(log_messages(*panel.app).last(), QString("🔑 Token API diganti."));
    // The running server refuses the old token at once, without a restart.
    QCOMPARE(status_with_token(sandbox.port(), old_token), 401);
    QCOMPARE(status_with_token(sandbox.port(), new_token), 200);
  }

  // The new token takes effect even when config.ini cannot be written, but the field keeps showing
  // the old one.
  void new_token_that_cannot_be_written_is_in_force_but_not_shown() {
    ShellSandbox sandbox;
    Panel panel(sandbox);
    const std::string old_token = CFG.get(&Settings::API_TOKEN);
    // config.ini replaced by a folder: root can write anywhere, but not a
    // folder as a file.
    fs::remove(kirna::settings::config_path());
    fs::create_directories(kirna::settings::config_path() / "inside");
    auto yes = std::make_shared<BoxSeen>();
    answer_box(yes, QMessageBox::Yes);
    panel.click("btn_token_baru");
    QVERIFY(yes->seen);
    // The configuration in memory holds the new token.
    QVERIFY(CFG.get(&Settings::API_TOKEN) != old_token);
    // The field was not updated, since the save did not succeed.
    QCOMPARE(panel.find<QLineEdit>("ent_token")->text().toStdString(), old_token);
    // No log line for the change.
    QCOMPARE(log_messages(*panel.app).size(), 1);
  }

  // A failed write keeps the dialog open with the reason and leaves the table, the tree and the
  // log unchanged; so does a failed delete.
  void unwritable_table_keeps_the_dialog_open_with_the_failure() {
    ShellSandbox sandbox;
    kirna::settings::save_printers(PrinterTable{kDapur});
    Panel panel(sandbox);
    // printers.json replaced by a non-empty folder: the new file cannot be
    // renamed over it, whoever runs the test.
    const fs::path table = kirna::settings::printers_path();
    // The file is removed and a folder with content takes its place.
    fs::remove(table);
    fs::create_directories(table / "inside");

    auto opened = std::make_shared<bool>(false);
    auto box = std::make_shared<BoxSeen>();
    bool still_open = false;
    on_dialog(opened, [&](DialogView& view) {
      view.enter("bar", "Gudang", "32", true);
      box = view.save();
      still_open = view.dialog->isVisible();
    });
    panel.click("btn_resto_tambah");
    QVERIFY(*opened);
    QVERIFY(box->seen);
    QCOMPARE(box->title, QString("Gagal"));
    QVERIFY2(box->text.startsWith("Tidak bisa menyimpan printers.json: "), qPrintable(box->text));
    // The message goes on past the prefix with the reason for the failure.
    QVERIFY(box->text.size() > QString("Tidak bisa menyimpan printers.json: ").size());
    QVERIFY(still_open);
    // The table held in memory still has only kDapur.
    QCOMPARE(*kirna::settings::resto_printers(), PrinterTable{kDapur});
    QCOMPARE(panel.rows(), QStringList{"dapur|Kasir|48|ya"});
    QCOMPARE(log_messages(*panel.app).size(), 1);

    // A delete fails the same way and leaves the table as it was.
    auto confirm = std::make_shared<BoxSeen>();
    auto failure = std::make_shared<BoxSeen>();
    // The failure box opens after Yes, so its watcher is armed from inside the confirm callback
    // once the Yes click has returned.
    answer_box(confirm, QMessageBox::Yes, [failure] { answer_box(failure); });
    panel.select(0);
    panel.click("btn_resto_hapus");
    QVERIFY(confirm->seen);
    // The failure box may come later, so this waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(failure->seen, 10000);
    QCOMPARE(failure->title, QString("Gagal"));
    QVERIFY(failure->text.startsWith("Tidak bisa menyimpan printers.json: "));
    // The tree still shows the row that was to be deleted.
    QCOMPARE(panel.rows(), QStringList{"dapur|Kasir|48|ya"});
    QCOMPARE(log_messages(*panel.app).size(), 1);
  }
};

// Creates the QApplication the widgets need and runs every slot of RestoPanelTest.
QTEST_MAIN(RestoPanelTest)
#include "resto_panel_test.moc"
