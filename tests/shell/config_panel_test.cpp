// The configuration column driven through its real widgets: choices, mode
// radios and buttons found by object name, sample prints that travel through
// the agent's own HTTP server into the folder spooler, and config.ini read
// back from disk.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <httplib.h>

#include "settings/config.h"
#include "settings/startup.h"
#include "shell_fixture.h"

using kirna::settings::CFG;
using kirna::settings::Settings;
using kirna::testing::log_messages;
using kirna::testing::ShellSandbox;
using kirna::testing::when_modal;

namespace fs = std::filesystem;

namespace {

// config.ini as a key -> value map (keys are written in lower case).
std::map<std::string, std::string> ini(const fs::path& dir) {
  // Lines without " = ", such as the [DEFAULT] header, are skipped, a repeated key keeps its last
  // value and a missing file gives an empty map; "widthstruk = 48" becomes widthstruk -> 48.
  std::map<std::string, std::string> values;
  std::ifstream in(dir / "config.ini");
  std::string line;
  while (std::getline(in, line)) {
    // Drops a carriage return so a file written with Windows line ends parses the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto equals = line.find(" = ");
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return values;
}

// The documents the folder spooler has written for `printer`.
QStringList printed(const ShellSandbox& sandbox, const std::string& printer) {
  QStringList files;
  // The folder spooler keeps one subfolder per printer name, and only the .prn files in it count
  // as documents.
  const fs::path folder = sandbox.spool_dir() / printer;
  // A printer never printed to has no folder yet; returning early keeps directory_iterator from
  // throwing on it.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".prn") files << QString::fromStdString(entry.path().filename().string());
  }
  return files;
}

// A fresh config.ini of these lines (plus the sandbox's port) read as at start.
void start_with(const ShellSandbox& sandbox, const std::string& lines) {
  // Overwrites any existing file; the agentport line keeps the sandbox port so a serving window
  // still listens where the test expects, and startup_in then loads the file into CFG.
  std::ofstream(sandbox.dir() / "config.ini") << "[DEFAULT]\nagentport = " << sandbox.port() << "\n" << lines;
  kirna::settings::startup_in(sandbox.dir());
}

// Answers the next message box with OK after recording its title and text.
struct SeenBox {
  // Filled by the modal handler; seen stays false until a QMessageBox has been answered, so
  // waiting on it also catches a box that never appears.
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool seen = false;
};
// Must be called before the action that opens the box, since when_modal arms a handler for the
// next modal. The result is shared because the handler fills it after this returns; a modal that
// is not a QMessageBox is left alone and seen stays false.
std::shared_ptr<SeenBox> expect_box(int limit_ms = 10000) {
  auto seen = std::make_shared<SeenBox>();
  when_modal(
      [seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->seen = true;
        // Pressing OK ends the box's modal loop so the click that opened it can return.
        box->button(QMessageBox::Ok)->click();
      },
      limit_ms);
  return seen;
}

}  // namespace

class ConfigPanelTest : public QObject {
  Q_OBJECT

 private:
  // Each test function gets its own sandbox, main window and agent window; cleanup drops the agent
  // window first, then its parent window, then the sandbox it was built on.
  std::unique_ptr<ShellSandbox> sandbox_;
  std::unique_ptr<QMainWindow> root_;
  std::unique_ptr<kirna::shell::AgentApp> app_;

  // serve starts the agent's HTTP server, which only the sample-print tests need; the window is
  // shown so the focus, visibility and keyboard tests have a real window.
  void open_window(bool serve = true) {
    root_ = std::make_unique<QMainWindow>();
    app_ = sandbox_->make_window(*root_, serve);
    root_->show();
  }

  template <class W>
  W* widget(const char* name) {
    W* found = root_->findChild<W*>(name);
    // A missing object name ends the whole run instead of handing null back to the caller.
    if (!found) qFatal("no widget %s", name);
    return found;
  }
  QComboBox* choice(const char* name) { return widget<QComboBox>(name); }

  // Picks `text` from a choice the way a user does (it must be offered).
  void pick(const char* name, const QString& text) {
    QComboBox* box = choice(name);
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text + " is not offered by " + name));
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt raises only on user interaction, so
    // it is emitted by hand to run the same handler a real pick runs.
    emit box->activated(index);
  }
  void click(const char* name) { widget<QAbstractButton>(name)->click(); }
  // Presses a button that opens a box; answers it and returns what it said.
  SeenBox press_for_box(const char* name) {
    auto seen = expect_box();
    click(name);
    // The QTRY macros return on failure, which a function returning SeenBox cannot do, so the wait
    // sits in a lambda returning void.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(seen->seen, 10000); }();
    return *seen;
  }

 private slots:
  // Runs before every test function, so each one starts on a fresh sandbox.
  void init() { sandbox_ = std::make_unique<ShellSandbox>(); }
  void cleanup() {
    app_.reset();
    root_.reset();
    sandbox_.reset();
  }

  // The file names Kasir, Gudang and a width of 48; every choice must show the stored value and
  // refuse typed text, and ERP/POS is the mode chosen when the file names none.
  void column_shows_the_settings_in_read_only_choices() {
    start_with(*sandbox_, "printerstruk = Kasir\nprinterinvoice = Gudang\nwidthstruk = 48\npapersizeinvoice = HALF\n");
    open_window(false);
    // cb_pdf is empty because the file names no PDF printer.
    const std::map<const char*, QString> shown{{"cb_struk", "Kasir"},   {"cb_struk_r", "Kasir"},
                                               {"cb_struk_width", "48"}, {"cb_struk_width_r", "48"},
                                               {"cb_invoice", "Gudang"}, {"cb_paper", "HALF"},
                                               {"cb_pdf", ""}};
    for (const auto& [name, value] : shown) {
      QCOMPARE(choice(name)->currentText(), value);
      QVERIFY2(!choice(name)->isEditable(), name);
    }
    QCOMPARE(choice("cb_struk")->count(), 2);  // Gudang, Kasir: the spooler's list
    // Four widths are offered on the ERP receipt row.
    QCOMPARE(choice("cb_struk_width")->count(), 4);
    QVERIFY(widget<QRadioButton>("rb_mode_erp")->isChecked());
    // Tab captions carry two spaces on each side and are compared exactly.
    QCOMPARE(app_->nb->tabText(app_->nb->indexOf(app_->tab_erp)), QString("  Kirna ERP / POS  "));
    QCOMPARE(app_->nb->tabText(app_->nb->indexOf(app_->tab_resto)), QString("  Kirna Resto  "));
    QCOMPARE(app_->logo_label->text(), QString("[No Logo]"));
  }

  // Screen readers and UI automation find every control by its row's label
  // (Windows reads the accessible name; Linux follows the label relation).
  void controls_carry_names_for_people_and_automation() {
    open_window(false);
    const std::map<const char*, QString> names{
        {"cb_struk", "Printer Struk (Kasir)"},
        {"cb_struk_width", "Lebar CPL"},
        {"cb_struk_r", "Printer Struk Kasir (alias \"kasir\")"},
        {"cb_struk_width_r", "Lebar CPL"},
        {"cb_invoice", "Printer Invoice (Gudang)"},
        {"cb_paper", "Kertas"},
        {"cb_pdf", "Printer Nota PDF (Distribusi)"},
        {"rb_mode_erp", "Kirna ERP / POS"},
        {"rb_mode_resto", "Kirna Resto"},
        {"btn_simpan", "💾 SIMPAN PERUBAHAN"},
        {"btn_edit_config", "📝 Edit Config"},
        {"btn_reload", "🔄 Reload"},
        {"btn_refresh_printer", "🖨️ Refresh Printer"},
        {"btn_test_struk", "Test"},
        {"btn_test_struk_r", "Test"},
        {"btn_test_invoice", "Test"},
        {"btn_kosongkan_pdf", "Kosongkan"},
        {"cb_minimized", "Start Minimized (Tray Mode)"},
    };
    for (const auto& [object, name] : names) {
      QWidget* control = widget<QWidget>(object);
      // An explicit accessible name wins; otherwise the name Qt's accessibility layer derives for
      // the control is compared.
      const QString spoken = control->accessibleName().isEmpty()
                                 ? QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name)
                                 : control->accessibleName();
      QCOMPARE(spoken, name);
    }
    // The four printer choices must each have exactly one label relation whose name begins with
    // the row's name, so the label may add text after it.
    for (const char* object : {"cb_struk", "cb_struk_r", "cb_invoice", "cb_pdf"}) {
      const auto labels = QAccessible::queryAccessibleInterface(choice(object))->relations(QAccessible::Label);
      QVERIFY2(labels.size() == 1, object);
      QVERIFY2(labels.first().first->text(QAccessible::Name).startsWith(names.at(object)), object);
    }
    // Every control of the column has an object name to be found by.
    QWidget* column = app_->nb->parentWidget();
    // Radios and check boxes are QAbstractButton subclasses, so they are covered along with the
    // push buttons.
    for (QWidget* control : column->findChildren<QAbstractButton*>()) {
      QVERIFY2(!control->objectName().isEmpty(), control->metaObject()->className());
    }
    for (QWidget* control : column->findChildren<QComboBox*>()) {
      QVERIFY2(!control->objectName().isEmpty(), control->metaObject()->className());
    }
  }

  // resto switches the mode first, choice and button name the row to use, and type is the job type
  // the jobs tree must show.
  void sample_print_uses_the_shown_unsaved_choice_data() {
    QTest::addColumn<bool>("resto");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("type");
    QTest::newRow("receipt on the Resto tab") << true << "cb_struk_r" << "btn_test_struk_r" << "STRUK";
    QTest::newRow("receipt on the ERP tab") << false << "cb_struk" << "btn_test_struk" << "STRUK";
    QTest::newRow("invoice") << false << "cb_invoice" << "btn_test_invoice" << "INVOICE";
  }
  void sample_print_uses_the_shown_unsaved_choice() {
    QFETCH(bool, resto);
    QFETCH(QString, choice);
    QFETCH(QString, button);
    QFETCH(QString, type);
    // Served, because the sample print is sent through the agent's HTTP server and lands as a .prn
    // file in the spooler folder.
    open_window();
    if (resto) click("rb_mode_resto");
    // Picked but never saved: the sample must go to Gudang although config.ini still names Kasir.
    pick(qPrintable(choice), "Gudang");
    click(qPrintable(button));
    // The print travels through HTTP and the spooler asynchronously, so the count is polled for up
    // to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(printed(*sandbox_, "Gudang").size(), 1, 20000);
    QVERIFY(printed(*sandbox_, "Kasir").isEmpty());
    // The file still names the saved receipt printer.
    QCOMPARE(ini(sandbox_->dir())["printerstruk"], std::string("Kasir"));
    QTRY_COMPARE_WITH_TIMEOUT(app_->tree->topLevelItemCount(), 1, 10000);
    // Column 1 holds the job type and column 2 the fixed sample label.
    QCOMPARE(app_->tree->topLevelItem(0)->text(1), type);
    QCOMPARE(app_->tree->topLevelItem(0)->text(2), QString("#TEST-001 - Rp 150.000"));
  }

  void empty_choice_is_refused_before_printing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("receipt") << "btn_test_struk";
    QTest::newRow("invoice") << "btn_test_invoice";
  }
  void empty_choice_is_refused_before_printing() {
    QFETCH(QString, button);
    // A file with only the port leaves the receipt and invoice choices empty.
    start_with(*sandbox_, "");  // no receipt and no invoice printer
    open_window();
    const SeenBox box = press_for_box(qPrintable(button));
    QCOMPARE(box.title, QString("Warning"));
    QCOMPARE(box.text, QString("Pilih printer dulu!"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    // Gives a wrongly sent print time to land before its absence is checked; the empty tree shows
    // no job reached the server.
    QTest::qWait(300);
    QVERIFY(printed(*sandbox_, "Kasir").isEmpty());
    QVERIFY(printed(*sandbox_, "Gudang").isEmpty());
    QCOMPARE(app_->tree->topLevelItemCount(), 0);
  }

  // Switching mode copies the shown, unsaved receipt choice and width to the other tab's row and
  // writes only the mode to config.ini: the printer stays Kasir and the width stays 42.
  void erp_to_resto_carries_the_unsaved_receipt_choice() {
    open_window(false);
    pick("cb_struk", "Gudang");
    pick("cb_struk_width", "48");
    click("rb_mode_resto");
    QCOMPARE(choice("cb_struk_r")->currentText(), QString("Gudang"));
    QCOMPARE(choice("cb_struk_width_r")->currentText(), QString("48"));
    QCOMPARE(app_->nb->currentWidget(), app_->tab_resto);
    auto file = ini(sandbox_->dir());
    QCOMPARE(file["mode"], std::string("resto"));
    QCOMPARE(file["printerstruk"], std::string("Kasir"));
    QCOMPARE(file["widthstruk"], std::string("42"));
    QCOMPARE(log_messages(*app_).last(), QString("🔀 Mode: Kirna Resto"));

    // And back: the Resto row's choice comes along.
    pick("cb_struk_r", "Kasir");
    click("rb_mode_erp");
    QCOMPARE(choice("cb_struk")->currentText(), QString("Kasir"));
    QCOMPARE(ini(sandbox_->dir())["mode"], std::string("erp"));
    QCOMPARE(log_messages(*app_).last(), QString("🔀 Mode: Kirna ERP / POS"));
  }

  // Clicking the radio that is already checked must still run the mode switch; deleting config.ini
  // before each click proves each click rewrites it, and the mode line is logged twice.
  void clicking_the_chosen_mode_writes_and_logs_again() {
    open_window(false);
    QVERIFY(widget<QRadioButton>("rb_mode_erp")->isChecked());
    fs::remove(sandbox_->dir() / "config.ini");
    click("rb_mode_erp");
    QCOMPARE(ini(sandbox_->dir())["mode"], std::string("erp"));
    fs::remove(sandbox_->dir() / "config.ini");
    click("rb_mode_erp");
    QVERIFY(fs::exists(sandbox_->dir() / "config.ini"));
    QCOMPARE(log_messages(*app_).count("🔀 Mode: Kirna ERP / POS"), 2);
  }

  void arrow_keys_on_the_mode_radios_switch_the_mode() {
    open_window(false);
    // Key events reach the radio only once the window is active and the radio has focus.
    root_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
    auto* erp = widget<QRadioButton>("rb_mode_erp");
    erp->setFocus();
    // Right arrow moves the check within the mode group, and that toggle must run the same switch
    // a click does: setting, tab, file and log.
    QTest::keyClick(erp, Qt::Key_Right);
    QVERIFY(widget<QRadioButton>("rb_mode_resto")->isChecked());
    QCOMPARE(CFG.get(&Settings::MODE), std::string("resto"));
    QCOMPARE(app_->nb->currentWidget(), app_->tab_resto);
    QCOMPARE(ini(sandbox_->dir())["mode"], std::string("resto"));
    QCOMPARE(log_messages(*app_).last(), QString("🔀 Mode: Kirna Resto"));
  }

  // The ERP invoice, paper and PDF choices are hidden once Resto is chosen, yet saving must store
  // them along with the Resto receipt row.
  void save_in_resto_mode_stores_the_hidden_erp_choices() {
    open_window(false);
    pick("cb_invoice", "Gudang");
    pick("cb_paper", "HALF");
    pick("cb_pdf", "Kasir");
    click("rb_mode_resto");
    pick("cb_struk_r", "Gudang");
    pick("cb_struk_width_r", "32");
    const SeenBox box = press_for_box("btn_simpan");
    QCOMPARE(box.title, QString("Info"));
    QCOMPARE(box.text, QString("Config tersimpan!"));
    auto file = ini(sandbox_->dir());
    QCOMPARE(file["printerstruk"], std::string("Gudang"));
    QCOMPARE(file["widthstruk"], std::string("32"));
    QCOMPARE(file["printerinvoice"], std::string("Gudang"));
    QCOMPARE(file["papersizeinvoice"], std::string("HALF"));
    QCOMPARE(file["printerpdf"], std::string("Kasir"));
    QCOMPARE(file["mode"], std::string("resto"));
    // Both receipt rows show what was saved.
    QCOMPARE(choice("cb_struk")->currentText(), QString("Gudang"));
    QCOMPARE(choice("cb_struk_width")->currentText(), QString("32"));
  }

  void saved_values_not_offered_stay_chosen() {
    // Lama is not a spooler folder and 44 is not an offered width; both must stay shown through a
    // printer refresh and a save.
    start_with(*sandbox_, "printerstruk = Lama\nwidthstruk = 44\n");
    open_window(false);
    QCOMPARE(choice("cb_struk")->currentText(), QString("Lama"));
    QCOMPARE(choice("cb_struk_width")->currentText(), QString("44"));
    QCOMPARE(choice("cb_struk_width_r")->currentText(), QString("44"));

    const SeenBox refreshed = press_for_box("btn_refresh_printer");
    QCOMPARE(refreshed.title, QString("Info"));
    QCOMPARE(refreshed.text, QString("List Printer diperbarui!"));
    QCOMPARE(choice("cb_struk")->currentText(), QString("Lama"));

    press_for_box("btn_simpan");
    auto file = ini(sandbox_->dir());
    QCOMPARE(file["printerstruk"], std::string("Lama"));
    QCOMPARE(file["widthstruk"], std::string("44"));
    QCOMPARE(choice("cb_struk")->currentText(), QString("Lama"));

    // Once another printer is picked, the vanished one is no longer offered.
    pick("cb_struk", "Kasir");
    // With Kasir chosen, only the two spooler printers remain.
    QCOMPARE(choice("cb_struk")->count(), 2);
    QCOMPARE(choice("cb_struk")->findText("Lama"), -1);
  }

  void refresh_offers_a_new_printer_everywhere() {
    open_window(false);
    // A new folder under the spool directory is a new printer for the folder spooler.
    fs::create_directories(sandbox_->spool_dir() / "Bar");
    press_for_box("btn_refresh_printer");
    for (const char* name : {"cb_struk", "cb_struk_r", "cb_invoice", "cb_pdf"}) {
      QVERIFY2(choice(name)->findText("Bar") >= 0, name);
    }
    // Refreshing adds the printer but keeps the current choice.
    QCOMPARE(choice("cb_struk")->currentText(), QString("Kasir"));
  }

  void kosongkan_empties_the_pdf_printer_at_the_next_save() {
    start_with(*sandbox_, "printerpdf = Gudang\n");
    open_window(false);
    QCOMPARE(choice("cb_pdf")->currentText(), QString("Gudang"));
    // Emptying changes only the shown choice; the file keeps Gudang until SIMPAN writes an empty
    // value.
    click("btn_kosongkan_pdf");
    QCOMPARE(choice("cb_pdf")->currentText(), QString());
    QCOMPARE(ini(sandbox_->dir())["printerpdf"], std::string("Gudang"));
    press_for_box("btn_simpan");
    QCOMPARE(ini(sandbox_->dir())["printerpdf"], std::string());
  }

  void reload_unticks_start_minimized_and_shows_a_new_logo() {
    open_window(false);
    QCOMPARE(app_->logo_label->text(), QString("[No Logo]"));
    // Ticking Start Minimized changes the setting in memory only; Reload then takes the file's
    // tidak back and unticks the box.
    click("cb_minimized");
    QVERIFY(CFG.get(&Settings::START_MINIMIZED));
    QCOMPARE(ini(sandbox_->dir())["startminimized"], std::string("tidak"));  // memory only

    // A file that is no picture leaves the preview as it was.
    std::ofstream(sandbox_->dir() / "logo.jpg") << "not a picture";
    SeenBox box = press_for_box("btn_reload");
    QCOMPARE(box.title, QString("Info"));
    QCOMPARE(box.text, QString("Config direload."));
    QVERIFY(!widget<QCheckBox>("cb_minimized")->isChecked());
    QVERIFY(!CFG.get(&Settings::START_MINIMIZED));
    QCOMPARE(app_->logo_label->text(), QString("[No Logo]"));

    // A 200 by 100 red picture saved as a real JPEG, which Reload must turn into a 60 by 60
    // preview.
    QImage logo(200, 100, QImage::Format_RGB888);
    logo.fill(Qt::red);
    QVERIFY(logo.save(QString::fromStdString((sandbox_->dir() / "logo.jpg").string()), "JPG"));
    press_for_box("btn_reload");
    QCOMPARE(app_->logo_img.size(), QSize(60, 60));
    QCOMPARE(app_->logo_label->pixmap().size(), QSize(60, 60));
    // JPEG is lossy, so the middle pixel is checked against margins rather than for exact red.
    const QColor middle = app_->logo_img.pixelColor(30, 30);
    QVERIFY2(middle.red() > 200 && middle.green() < 60, qPrintable(middle.name()));

    // Gone again: the text comes back.
    fs::remove(sandbox_->dir() / "logo.jpg");
    press_for_box("btn_reload");
    QCOMPARE(app_->logo_label->text(), QString("[No Logo]"));
    // Removing the file clears the picture as well as bringing back the text.
    QVERIFY(app_->logo_label->pixmap().isNull());
  }

  void reload_applies_the_file_mode() {
    open_window(false);
    // The file is rewritten after the window is up, so only the Reload button brings in the Resto
    // mode and hides the ERP tab.
    start_with(*sandbox_, "mode = resto\nprinterstruk = Gudang\n");
    press_for_box("btn_reload");
    QVERIFY(widget<QRadioButton>("rb_mode_resto")->isChecked());
    QCOMPARE(app_->nb->currentWidget(), app_->tab_resto);
    QVERIFY(!app_->nb->isTabVisible(app_->nb->indexOf(app_->tab_erp)));
    QCOMPARE(choice("cb_struk_r")->currentText(), QString("Gudang"));
  }

  void sample_print_after_a_port_change_fails_with_the_error_box() {
    open_window();
    QVERIFY(app_->serving());
    const int old_port = sandbox_->port();
    const int new_port = kirna::testing::free_loopback_port();
    // Written directly instead of through start_with, which would load the new port at once; here
    // only Reload must bring it in.
    std::ofstream(sandbox_->dir() / "config.ini") << "[DEFAULT]\nagentport = " << new_port << "\nprinterstruk = Kasir\n";
    press_for_box("btn_reload");
    // The setting moves to the new port while the server keeps listening on the old one, so a
    // sample print sent to the new port finds nothing and the error box names that port.
    QCOMPARE(CFG.get(&Settings::PORT), std::int64_t{new_port});

    auto seen = expect_box(20000);
    click("btn_test_struk");
    QTRY_VERIFY_WITH_TIMEOUT(seen->seen, 20000);
    QCOMPARE(seen->title, QString("Error"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QVERIFY2(seen->text.contains(QString::number(new_port)), qPrintable(seen->text));
    QVERIFY(printed(*sandbox_, "Kasir").isEmpty());

    // The server still answers where it started, and the header says so.
    QCOMPARE(app_->lbl_status->text(), QString("Local Server Active: %1  ·  Kirna Print Service API").arg(old_port));
    std::atomic<int> status{0};
    // The blocking HTTP call runs on its own thread so the QTRY loop keeps the test thread
    // processing events; 0 means no answer yet and -1 a failed request.
    std::thread probe([&] {
      httplib::Client http("127.0.0.1", old_port);
      http.set_read_timeout(10, 0);
      const auto res = http.Get("/health");
      status = res ? res->status : -1;
    });
    QTRY_VERIFY_WITH_TIMEOUT(status != 0, 15000);
    probe.join();
    QCOMPARE(status.load(), 200);
  }

  void hidden_tab_cannot_be_reached_data() {
    QTest::addColumn<bool>("resto");
    QTest::newRow("ERP mode") << false;
    QTest::newRow("Resto mode") << true;
  }
  void hidden_tab_cannot_be_reached() {
    QFETCH(bool, resto);
    open_window(false);
    if (resto) click("rb_mode_resto");
    root_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
    QWidget* shown = resto ? app_->tab_resto : app_->tab_erp;
    QWidget* hidden = resto ? app_->tab_erp : app_->tab_resto;
    QTabWidget* nb = app_->nb;
    // The hidden page's tab is not visible in the tab bar, and the page itself is not shown.
    QVERIFY(!nb->isTabVisible(nb->indexOf(hidden)));
    QVERIFY(!hidden->isVisible());

    struct Keys {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    };
    // Keys a tab widget or tab bar uses to change pages; each is sent to the tab bar and to the
    // shown page and must leave the shown page current.
    const Keys keys[] = {{Qt::Key_Tab, Qt::ControlModifier},      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                         {Qt::Key_PageDown, Qt::ControlModifier}, {Qt::Key_PageUp, Qt::ControlModifier},
                         {Qt::Key_Right, Qt::NoModifier},         {Qt::Key_Left, Qt::NoModifier},
                         {Qt::Key_Home, Qt::NoModifier},          {Qt::Key_End, Qt::NoModifier}};
    for (QWidget* target : {static_cast<QWidget*>(nb->tabBar()), shown}) {
      for (const Keys& k : keys) {
        target->setFocus();
        QTest::keyClick(target, k.key, k.modifiers);
        QCOMPARE(nb->currentWidget(), shown);
      }
    }
    // A wheel turn over the tab bar, and a click where a second tab would be.
    QWheelEvent wheel(QPointF(5, 5), nb->tabBar()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(nb->tabBar(), &wheel);
    QCOMPARE(nb->currentWidget(), shown);
    const QRect first = nb->tabBar()->tabRect(nb->indexOf(shown));
    // 20 pixels right of the shown tab's rectangle is where the next tab would sit if it were
    // visible.
    QTest::mouseClick(nb->tabBar(), Qt::LeftButton, {}, QPoint(first.right() + 20, first.center().y()));
    QCOMPARE(nb->currentWidget(), shown);

    // Tab never lands on a control of the hidden page.
    widget<QAbstractButton>("btn_simpan")->setFocus();
    // 40 Tab presses are enough to go round the focus chain; at each stop the focused widget must
    // exist and lie outside the hidden page.
    for (int i = 0; i < 40; ++i) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      QVERIFY2(!hidden->isAncestorOf(focus), qPrintable(focus->objectName()));
      QTest::keyClick(focus, Qt::Key_Tab);
    }
  }

  // On Linux the opener is a fake xdg-open placed first on PATH; it writes its arguments to a
  // temporary file and renames it, so record.txt appears only once complete.
  void edit_config_starts_the_opener_only_for_an_existing_file() {
#ifdef _WIN32
    QSKIP("Notepad is covered by the Windows build");
#else
    QTemporaryDir bin;
    const fs::path record = fs::path(bin.path().toStdString()) / "record.txt";
    const fs::path opener = fs::path(bin.path().toStdString()) / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record.string() << ".tmp\"\nmv \""
                          << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    ::chmod(opener.c_str(), 0755);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", QByteArray(bin.path().toUtf8() + ":/usr/bin:/bin"));
    // PATH is restored when the test ends, failure included.
    const auto restore = qScopeGuard([&] { qputenv("PATH", old_path); });

    open_window(false);
    const fs::path config = sandbox_->dir() / "config.ini";
    const fs::path kept = sandbox_->dir() / "config.kept";
    // With config.ini moved aside the button must start nothing; half a second gives a wrongly
    // started opener time to write its record.
    fs::rename(config, kept);
    click("btn_edit_config");
    QTest::qWait(500);
    QVERIFY(!fs::exists(record));

    fs::rename(kept, config);
    click("btn_edit_config");
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(record), 10000);
    std::ifstream in(record);
    std::string argument;
    std::getline(in, argument);
    // The opener gets the absolute path of config.ini as its first argument, and nothing besides
    // the start line is logged.
    QCOMPARE(QString::fromStdString(argument), QString::fromStdString(fs::absolute(config).string()));
    QCOMPARE(log_messages(*app_), QStringList{"🚀 Agent Started."});
#endif
  }
};

QTEST_MAIN(ConfigPanelTest)
#include "config_panel_test.moc"
