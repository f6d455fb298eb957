// The configuration column "Konfigurasi Printer": mode row, notebook with
// the ERP / POS and Resto tabs, the check box row and the button block, and
// the presetting of its choices from the settings.
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "settings/config.h"
#include "shell/agent_app.h"
#include "shell/choice_box.h"
#include "shell/config_rows.h"
#include "shell/ui_style.h"

namespace kirna::shell {

using settings::CFG;
using settings::Settings;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Style sheets need #rrggbb. HexRgb drops alpha, so a colour with alpha still gives six hex
// digits.
QString hex(const QColor& colour) { return colour.name(QColor::HexRgb); }

// Turns the printer names into the list that each printer choice offers, keeping their order.
QStringList names(const std::vector<std::string>& printers) {
  QStringList list;
  for (const std::string& name : printers) list << q(name);
  return list;
}

// A white tab page with an inner margin of 10 x 8.
QVBoxLayout* tab_page(QWidget*& page, const QString& object_name) {
  // page is an out parameter, so the caller's member (tab_erp or tab_resto) receives the widget
  // that terapkan_mode later shows or hides.
  page = new QWidget;
  page->setObjectName(object_name);
  // Auto-fill makes the page paint its palette's Window colour, which is set to colour::kPanel
  // below.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, colour::kPanel);
  page->setPalette(palette);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(4);
  return layout;
}

QPushButton* block_button(const QString& text, const QString& object_name, const QColor& background,
                          const QString& text_colour, int padding, bool bold) {
  auto* button = new QPushButton(text);
  button->setObjectName(object_name);
  button->setFont(ui_font(10, bold));
  // %1 appears twice, so the border matches the background. The padding is vertical only: 9 gives
  // the save button 9px above and below and 8px at the sides. The two-argument arg fills %1 and %2
  // first; the next arg then fills %3.
  button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %1; padding: %3px 8px; }"
                                "QPushButton:focus { border: 1px solid #0f172a; }")
                            .arg(hex(background), text_colour)
                            .arg(padding));
  return button;
}

}  // namespace

void AgentApp::build_config_panel(QVBoxLayout& column) {
  // Every printer choice starts with the same list, so printer_list must already hold the printers
  // when this runs.
  const QStringList printers = names(printer_list);

  // 1. The mode row.
  auto* mode_row = new QHBoxLayout;
  mode_row->setSpacing(10);
  auto* mode_label = new QLabel("Dipakai untuk:");
  mode_label->setFont(ui_font(10, true));
  auto* radio_erp = new QRadioButton("Kirna ERP / POS");
  radio_erp->setObjectName("rb_mode_erp");
  auto* radio_resto = new QRadioButton("Kirna Resto");
  radio_resto->setObjectName("rb_mode_resto");
  mode_var = new QButtonGroup(this);
  mode_var->setExclusive(true);
  mode_var->addButton(radio_erp, kModeErpId);
  mode_var->addButton(radio_resto, kModeRestoId);
  // Every click, also on the mode already chosen, switches (and writes).
  connect(mode_var, &QButtonGroup::idClicked, this, [this](int) { ganti_mode(); });
  // Tab enters the pair at the chosen mode; the arrow keys move between them.
  for (QRadioButton* radio : {radio_erp, radio_resto}) {
    radio->setFocusPolicy(Qt::ClickFocus);
    // Toggling the pair flips both handlers: the button turning on gets strong focus and the one
    // turning off loses it, so Tab reaches only the checked mode.
    connect(radio, &QRadioButton::toggled, radio,
            [radio](bool checked) { radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
  }
  mode_row->addWidget(mode_label);
  mode_row->addWidget(radio_erp);
  mode_row->addWidget(radio_resto);
  mode_row->addStretch(1);
  column.addLayout(mode_row);

  // 2. The notebook, filling the free height.
  nb = new QTabWidget;
  nb->setObjectName("nb");

  // tab_page assigns tab_erp. The ERP rows follow in this order: receipt row, invoice line, PDF
  // line, hint.
  QVBoxLayout* erp = tab_page(tab_erp, "tab_erp");
  const ReceiptRow erp_receipt = baris_struk(*erp, "Printer Struk (Kasir):", "Printer Struk (Kasir)", "", printers,
                                             [this] { test_print("struk"); });
  // The row's widgets are kept as members so _struk_aktif, save_printer_config and preset_choices
  // can reach them.
  cb_struk = erp_receipt.printer;
  cb_struk_width = erp_receipt.width;

  erp->addSpacing(6);
  QLabel* invoice_label = row_label("Printer Invoice (Gudang)  ·  kertas FULL = utuh, HALF = sobekan tengah:");
  erp->addWidget(invoice_label);
  auto* invoice_line = new QHBoxLayout;
  invoice_line->setSpacing(5);
  cb_invoice = make_choice(printers, "cb_invoice", "Printer Invoice (Gudang)");
  // The buddy link lets assistive technology name the invoice choice by this label, as baris_struk
  // does for the receipt row.
  invoice_label->setBuddy(cb_invoice);
  cb_paper = make_choice(paper_sizes(), "cb_paper", "Kertas");
  // The box is sized for six characters and fixed, so it stays narrow and cb_invoice takes the
  // line's spare width.
  cb_paper->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cb_paper->setMinimumContentsLength(6);
  cb_paper->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QPushButton* test_invoice = light_button("Test", "btn_test_invoice");
  test_invoice->setAccessibleDescription("Cetak invoice contoh ke printer invoice yang dipilih");
  connect(test_invoice, &QPushButton::clicked, this, [this] { test_print("invoice"); });
  // Stretch 1 goes to the printer choice only, so it takes all spare width of the line.
  invoice_line->addWidget(cb_invoice, 1);
  invoice_line->addWidget(cb_paper);
  invoice_line->addWidget(test_invoice);
  erp->addLayout(invoice_line);

  erp->addSpacing(6);
  QLabel* pdf_label = row_label("Printer Nota PDF (Distribusi):");
  erp->addWidget(pdf_label);
  auto* pdf_line = new QHBoxLayout;
  pdf_line->setSpacing(5);
  cb_pdf = make_choice(printers, "cb_pdf", "Printer Nota PDF (Distribusi)");
  pdf_label->setBuddy(cb_pdf);
  QPushButton* clear_pdf = light_button("Kosongkan", "btn_kosongkan_pdf");
  clear_pdf->setAccessibleDescription("Kosongkan printer nota PDF (tersimpan saat Simpan)");
  // Empty in the panel only; the settings follow with the next save.
  connect(clear_pdf, &QPushButton::clicked, this, [this] { show_value(*cb_pdf, QString()); });
  pdf_line->addWidget(cb_pdf, 1);
  pdf_line->addWidget(clear_pdf);
  erp->addLayout(pdf_line);
  erp->addWidget(hint_label("(laser/inkjet - bukan dot matrix. Kosong = printer default Windows)"));
  erp->addStretch(1);

  QVBoxLayout* resto = tab_page(tab_resto, "tab_resto");
  const ReceiptRow resto_receipt =
      baris_struk(*resto, "Printer Struk Kasir (alias \"kasir\"):", "Printer Struk Kasir (alias \"kasir\")", "_r",
                  printers, [this] { test_print("struk"); });
  cb_struk_r = resto_receipt.printer;
  cb_struk_width_r = resto_receipt.width;
  build_resto_panel(*resto);
  resto->addStretch(1);  // spare height below, not between the rows

  // terapkan_mode finds these tabs with indexOf and never assumes their positions.
  nb->addTab(tab_erp, "  Kirna ERP / POS  ");
  nb->addTab(tab_resto, "  Kirna Resto  ");
  // Stretch 1 lets the notebook fill the column's free height.
  column.addWidget(nb, 1);

  // 3. The check box row: "Auto Start", then "Start Minimized (Tray Mode)" 12
  // pixels further right.
  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(12);
  QCheckBox* autostart = build_autostart_box();
  autostart->setObjectName("cb_autostart");
  boxes->addWidget(autostart);
  minimized_var = new QCheckBox("Start Minimized (Tray Mode)");
  minimized_var->setObjectName("cb_minimized");
  // The handler listens to clicked, not toggled, so only a user click writes the setting;
  // setChecked in preset_choices and reload_config_file does not.
  connect(minimized_var, &QCheckBox::clicked, this, [this] { toggle_minimized_cfg(); });
  boxes->addWidget(minimized_var);
  boxes->addStretch(1);
  column.addLayout(boxes);

  // 4. The button block.
  QPushButton* save = block_button("💾 SIMPAN PERUBAHAN", "btn_simpan", config_colour::kSave, "white", 9, true);
  connect(save, &QPushButton::clicked, this, [this] { save_printer_config(); });
  column.addWidget(save);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(5);
  QPushButton* edit = block_button("📝 Edit Config", "btn_edit_config", config_colour::kButtonMuted, "white", 4, false);
  QPushButton* reload = block_button("🔄 Reload", "btn_reload", config_colour::kButtonMuted, "white", 4, false);
  QPushButton* refresh =
      block_button("🖨️ Refresh Printer", "btn_refresh_printer", config_colour::kButtonSoft, "#0f172a", 4, false);
  connect(edit, &QPushButton::clicked, this, [this] { open_config_file(); });
  connect(reload, &QPushButton::clicked, this, [this] { reload_config_file(); });
  connect(refresh, &QPushButton::clicked, this, [this] { refresh_printers(); });
  // Equal stretch makes the three buttons share the row's width evenly.
  buttons->addWidget(edit, 1);
  buttons->addWidget(reload, 1);
  buttons->addWidget(refresh, 1);
  column.addLayout(buttons);

  // terapkan_mode reads MODE from CFG and not from the radio buttons, so the visible tab follows
  // the settings even while no radio is checked.
  terapkan_mode();
}

void AgentApp::preset_choices() {
  // A single snapshot means every field comes from the same state of CFG.
  const Settings values = CFG.snapshot();
  const QString width = QString::number(values.WIDTH_STRUK);
  // Both receipt rows show the stored printer and width. A value the lists lack, such as width 44
  // typed into config.ini, still shows as show_value's extra entry.
  show_value(*cb_struk, q(values.PRINTER_STRUK));
  show_value(*cb_struk_r, q(values.PRINTER_STRUK));
  show_value(*cb_struk_width, width);
  show_value(*cb_struk_width_r, width);
  show_value(*cb_invoice, q(values.PRINTER_INVOICE));
  show_value(*cb_pdf, q(values.PRINTER_PDF));
  show_value(*cb_paper, q(values.PAPER_SIZE_INVOICE));
  // setChecked does not emit idClicked, so presetting never calls ganti_mode or writes the config.
  mode_var->button(values.MODE == "resto" ? kModeRestoId : kModeErpId)->setChecked(true);
  minimized_var->setChecked(values.START_MINIMIZED);
}

std::pair<QComboBox*, QComboBox*> AgentApp::_struk_aktif() const {
  // Any MODE other than "resto" selects the ERP row.
  if (CFG.get(&Settings::MODE) == "resto") return {cb_struk_r, cb_struk_width_r};
  return {cb_struk, cb_struk_width};
}

void AgentApp::terapkan_mode() {
  const int shown = nb->indexOf(CFG.get(&Settings::MODE) == "resto" ? tab_resto : tab_erp);
  // hidden is whichever tab shown is not, found by comparing shown with the ERP tab's index.
  const int hidden = nb->indexOf(shown == nb->indexOf(tab_erp) ? tab_resto : tab_erp);
  // Show before hiding, so the notebook never has no tab at all. Qt 6.4's
  // Ctrl+Tab, arrow keys and wheel skip only disabled tabs, not hidden ones,
  // so the hidden tab is also disabled in the bar; its page stays enabled
  // (and hidden), so its controls keep their own state.
  QTabBar* bar = nb->tabBar();
  nb->setTabVisible(shown, true);
  bar->setTabEnabled(shown, true);
  // The shown tab is made current before the other is hidden, so the current index never rests on
  // the hidden tab.
  nb->setCurrentIndex(shown);
  nb->setTabVisible(hidden, false);
  bar->setTabEnabled(hidden, false);
}

}  // namespace kirna::shell
