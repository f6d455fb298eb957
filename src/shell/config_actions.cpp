// What the configuration column's buttons do: switching the mode, saving,
// reloading, the printer list, the logo preview, the sample print and
// opening config.ini for hand editing.
#include <filesystem>
#include <string>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QTime>

#include "platform/open_text_file.h"
#include "render/lanczos.h"
#include "render/logo.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "shell/agent_app.h"
#include "shell/choice_box.h"
#include "shell/config_rows.h"
#include "shell/own_agent_post.h"

namespace kirna::shell {

using settings::CFG;
using settings::Settings;

namespace {

constexpr int kLogoSide = 60;

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string text_of(const QComboBox& box) { return shown_value(box).toStdString(); }

// The order a "Test" button prints through /print-raw.
nlohmann::json sample_order(const std::string& type, const std::string& printer) {
  return {
      {"type", type},
      {"printer_name", printer},
      {"toko", "TEST PRINT"},
      {"alamat", "Jalan Test 123"},
      {"noinvoice", "TEST-001"},
      {"tanggal", QDate::currentDate().toString("dd/MM/yyyy").toStdString()},
      {"jam", QTime::currentTime().toString("HH:mm").toStdString()},
      {"customer", "Tamvari"},
      {"items", nlohmann::json::array({{{"nama", "Item Test 1"},
                                        {"qty", 10},
                                        {"harga", 15000},
                                        {"subtotal", 150000},
                                        {"promo_name", "HRG GROSIR"}}})},
      {"total", 150000},
      {"footer1", "Test Printer OK"},
  };
}

}  // namespace

void AgentApp::refresh_printers() {
  printer_list = get_windows_printers();
  QStringList printers;
  for (const std::string& name : printer_list) printers << q(name);
  for (QComboBox* box : {cb_struk, cb_struk_r, cb_invoice, cb_pdf}) offer_values(*box, printers);
  QMessageBox::information(&root, "Info", "List Printer diperbarui!");
}

void AgentApp::update_logo_preview() {
  const std::filesystem::path path = render::get_logo_path();
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    logo_img = QImage();
    logo_label->setPixmap(QPixmap());
    logo_label->setText("[No Logo]");
    return;
  }
  try {
    QImage preview = render::lanczos3_resize(render::open_logo(path), kLogoSide, kLogoSide);
    const QPixmap pixmap = QPixmap::fromImage(preview);
    if (pixmap.isNull()) return;
    logo_img = std::move(preview);
    logo_label->setPixmap(pixmap);
  } catch (const std::exception&) {
    // A file that is not a usable picture leaves the preview as it was.
  }
}

void AgentApp::ganti_mode() {
  const auto [old_printer, old_width] = _struk_aktif();
  CFG.set(&Settings::MODE, std::string(mode_var->checkedId() == kModeRestoId ? "resto" : "erp"));
  const auto [new_printer, new_width] = _struk_aktif();
  // Unsaved choices come along to the other tab.
  if (new_printer != old_printer) {
    show_value(*new_printer, shown_value(*old_printer));
    show_value(*new_width, shown_value(*old_width));
  }
  terapkan_mode();
  try {
    settings::save_config();
  } catch (const std::exception&) {
    return;  // CFG and the panel keep the new mode; the next write carries it.
  }
  log(std::string("🔀 Mode: ") + (CFG.get(&Settings::MODE) == "resto" ? "Kirna Resto" : "Kirna ERP / POS"));
}

void AgentApp::save_printer_config() {
  const auto [printer, width] = _struk_aktif();
  CFG.set(&Settings::PRINTER_STRUK, text_of(*printer));
  // The ERP tab's choices are stored in both modes, hidden or not.
  CFG.set(&Settings::PRINTER_INVOICE, text_of(*cb_invoice));
  CFG.set(&Settings::PRINTER_PDF, text_of(*cb_pdf));
  CFG.set(&Settings::PAPER_SIZE_INVOICE, text_of(*cb_paper));
  bool whole = false;
  const qlonglong chosen_width = shown_value(*width).toLongLong(&whole);
  if (whole) CFG.set(&Settings::WIDTH_STRUK, static_cast<std::int64_t>(chosen_width));

  const QString saved_printer = q(CFG.get(&Settings::PRINTER_STRUK));
  const QString saved_width = QString::number(CFG.get(&Settings::WIDTH_STRUK));
  for (QComboBox* box : {cb_struk, cb_struk_r}) show_value(*box, saved_printer);
  for (QComboBox* box : {cb_struk_width, cb_struk_width_r}) show_value(*box, saved_width);

  try {
    settings::save_config();
  } catch (const std::exception&) {
    return;  // CFG and the panel keep the new values; nothing is confirmed.
  }
  QMessageBox::information(&root, "Info", "Config tersimpan!");
}

void AgentApp::open_config_file() {
  try {
    platform::open_text_file(settings::config_path());
  } catch (const std::exception& failure) {
    log(std::string("❌ config.ini tidak bisa dibuka: ") + failure.what());
  }
}

void AgentApp::reload_config_file() {
  settings::load_config();
  preset_choices();
  settings::load_printers();
  settings::detect_mode();
  mode_var->button(CFG.get(&Settings::MODE) == "resto" ? kModeRestoId : kModeErpId)->setChecked(true);
  terapkan_mode();
  isi_tree_resto();
  show_token();
  minimized_var->setChecked(CFG.get(&Settings::START_MINIMIZED));
  update_logo_preview();
  QMessageBox::information(&root, "Info", "Config direload.");
}

void AgentApp::toggle_minimized_cfg() { CFG.set(&Settings::START_MINIMIZED, minimized_var->isChecked()); }

void AgentApp::test_print(const std::string& type) {
  const std::string printer = type == "struk" ? text_of(*_struk_aktif().first) : text_of(*cb_invoice);
  if (printer.empty()) {
    QMessageBox::warning(&root, "Warning", "Pilih printer dulu!");
    return;
  }
  // The port the settings hold now, which a Reload may have changed while
  // the server still listens on the one it started with.
  OwnAgentPost post{CFG.get(&Settings::PORT), "/print-raw", sample_order(type, printer)};
  post_to_own_agent(
      this, std::move(post), [](int) {},
      [this](const std::string& failure) { QMessageBox::critical(&root, "Error", q(failure)); });
}

}  // namespace kirna::shell
