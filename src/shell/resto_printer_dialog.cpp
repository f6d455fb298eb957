/*
 * Builds a modal, fixed-size editor for one restaurant printer row: an alias field, choices for
 * the Windows printer and the CPL, and an enabled box. On Simpan it checks the alias against the
 * current printer table and writes the whole table, with the row replaced or appended, through
 * settings::save_printers. Only after that save succeeds does it call the stored callback and
 * close. idx_ decides between replacing and appending, with nullopt meaning a new row.
 * suggested_alias and with_row are free helpers for a fresh row's alias and for the table to save.
 */
#include "shell/resto_printer_dialog.h"

#include <algorithm>
#include <exception>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "shell/ui_style.h"

namespace kirna::shell {

using settings::PrinterRow;
using settings::PrinterTable;

namespace {

const char* const kTitle = "Printer Resto";
// The offered CPL values; a saved value outside them, such as 56, is kept as an extra choice by
// read_only_choice.
const QStringList kWidths{"32", "40", "42", "48"};
// Used when the CPL choice shows no text.
constexpr std::int64_t kDefaultCpl = 48;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Room for `chars` digits plus the widget's own frame and padding.
int char_width(const QWidget& widget, int chars, int padding) {
  // Uses the advance of the digit zero; for example, 7 px × 22 + 10 gives a 164 px field.
  return widget.fontMetrics().horizontalAdvance(QChar('0')) * chars + padding;
}

QLabel* gray_hint(const QString& text) {
  auto* hint = new QLabel(text);
  hint->setFont(ui_font(8));
  hint->setStyleSheet("color: gray;");
  return hint;
}

// A read-only choice showing `current`; a saved value that is no longer
// offered stays chosen (as an extra entry) so an unrelated edit keeps it.
QComboBox* read_only_choice(const QStringList& offered, const QString& current) {
  auto* choice = new QComboBox;
  choice->addItems(offered);
  // For example, with the offered list {32, 40, 42, 48} and current "56", "56" is added as the
  // fifth entry and chosen at index 4.
  if (!current.isEmpty() && !offered.contains(current)) choice->addItem(current);
  choice->setCurrentIndex(choice->findText(current));  // -1 (empty) for ""
  return choice;
}

}  // namespace

// Tries dapur, bar, then pesanan, and after those printer1, printer2, and so on, comparing aliases
// exactly. A table with dapur and bar gives "pesanan"; one with all three plus printer1 gives
// "printer2". The counting loop always ends, because a finite table leaves some number unused.
std::string suggested_alias(const PrinterTable& rows) {
  const auto used = [&rows](const std::string& alias) {
    return std::any_of(rows.begin(), rows.end(), [&alias](const PrinterRow& row) { return row.alias == alias; });
  };
  for (const char* alias : {"dapur", "bar", "pesanan"}) {
    if (!used(alias)) return alias;
  }
  for (std::size_t n = 1;; ++n) {
    std::string alias = "printer" + std::to_string(n);
    if (!used(alias)) return alias;
  }
}

// Works on a copy, so `rows` is never changed. An index inside the table replaces that row;
// nullopt or an index past the end appends, so index 5 on three rows adds a fourth row.
PrinterTable with_row(const PrinterTable& rows, std::optional<std::size_t> idx, const PrinterRow& row) {
  PrinterTable copy = rows;
  if (idx && *idx < copy.size()) {
    copy[*idx] = row;
  } else {
    copy.push_back(row);
  }
  return copy;
}

// idx_ is kept for simpan; stored_ may be empty, and simpan checks it before calling.
RestoPrinterDialog::RestoPrinterDialog(QWidget* parent, std::optional<std::size_t> idx, const PrinterRow& row,
                                       const std::vector<std::string>& printers,
                                       std::function<void(const PrinterRow&)> stored)
    : QDialog(parent), idx_(idx), stored_(std::move(stored)) {
  setObjectName("dialog_printer_resto");
  setWindowTitle(QString(kTitle) + (idx ? " — Ubah" : " — Tambah"));
  setModal(true);
  setAutoFillBackground(true);
  // By name: the boxes opened over the dialog keep their own look.
  setStyleSheet("#dialog_printer_resto { background: white; }");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(15, 12, 15, 12);
  // The dialog keeps the size its content asks for: it cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  auto* alias_label = new QLabel("Alias:");
  alias_ = new QLineEdit(q(row.alias));
  alias_->setObjectName("resto_alias");
  alias_->setAccessibleName("Alias");
  alias_->setFont(log_font(10));
  // Room for 22 zero-width characters plus 10 px of frame and padding.
  alias_->setFixedWidth(char_width(*alias_, 22, 10));
  alias_label->setBuddy(alias_);
  grid->addWidget(alias_label, 0, 0);
  grid->addWidget(alias_, 0, 1, Qt::AlignLeft);
  grid->addWidget(gray_hint("mis. dapur, bar, pesanan — sama dengan isian di KirnaResto-OS"), 1, 1);

  QStringList printer_names;
  for (const std::string& name : printers) printer_names << q(name);
  auto* printer_label = new QLabel("Printer Windows:");
  printer_ = read_only_choice(printer_names, q(row.printer));
  printer_->setObjectName("resto_printer");
  printer_->setAccessibleName("Printer Windows");
  printer_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The printer box is at least 34 characters wide, so long Windows printer names stay readable.
  printer_->setMinimumContentsLength(34);
  printer_label->setBuddy(printer_);
  grid->addWidget(printer_label, 2, 0);
  grid->addWidget(printer_, 2, 1, Qt::AlignLeft);

  auto* cpl_label = new QLabel("Lebar CPL:");
  // The row's number becomes the choice text; for example, 48 selects "48".
  cpl_ = read_only_choice(kWidths, QString::number(row.cpl));
  cpl_->setObjectName("resto_cpl");
  cpl_->setAccessibleName("Lebar CPL");
  cpl_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cpl_->setMinimumContentsLength(6);
  cpl_label->setBuddy(cpl_);
  grid->addWidget(cpl_label, 3, 0);
  grid->addWidget(cpl_, 3, 1, Qt::AlignLeft);
  grid->addWidget(gray_hint("32 = kertas 58mm, 48 = kertas 80mm"), 4, 1);

  enabled_ = new QCheckBox("Aktif");
  enabled_->setObjectName("resto_aktif");
  enabled_->setAccessibleName("Aktif");
  enabled_->setChecked(row.enabled);
  grid->addWidget(enabled_, 5, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* save = new QPushButton("Simpan");
  save->setObjectName("resto_simpan");
  save->setAccessibleName("Simpan");
  save->setStyleSheet("QPushButton { background: #2563eb; color: white; border: 1px solid #1d4ed8; padding: 4px; }");
  save->setMinimumWidth(char_width(*save, 10, 8));
  // Enter in the dialog triggers Simpan.
  save->setDefault(true);
  auto* cancel = new QPushButton("Batal");
  cancel->setObjectName("resto_batal");
  cancel->setAccessibleName("Batal");
  cancel->setStyleSheet("QPushButton { background: #e2e8f0; border: 1px solid #cbd5e1; padding: 4px; }");
  cancel->setMinimumWidth(char_width(*cancel, 10, 8));
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 6, 0, 1, 2);

  connect(save, &QPushButton::clicked, this, [this] { simpan(); });
  // Batal closes the dialog without saving and without calling the callback.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  alias_->setFocus();
}

void RestoPrinterDialog::simpan() {
  // The alias is trimmed and lower-cased before any check; for example, " Dapur " becomes "dapur".
  const std::string alias = alias_->text().trimmed().toLower().toStdString();
  const std::string printer = printer_->currentText().toStdString();
  // The table is read again at save time, so the check and the save both work on the same current
  // table.
  const settings::PrinterTablePtr current = settings::resto_printers();

  // The alias is checked first; the printer is checked only when the alias passed, so at most one
  // message is shown.
  std::string error = settings::alias_error(alias, *current, idx_);
  if (error.empty() && printer.empty()) error = "Pilih printer Windows-nya.";
  if (!error.empty()) {
    QMessageBox::warning(this, kTitle, q(error));
    return;
  }

  PrinterRow row;
  row.alias = alias;
  row.printer = printer;
  // No CPL text falls back to 48; otherwise the chosen text is read as a number, including a kept
  // extra value.
  row.cpl = cpl_->currentText().isEmpty() ? kDefaultCpl : cpl_->currentText().toLongLong();
  row.enabled = enabled_->isChecked();

  // On a failed save the dialog stays open with the user's entries intact, and the callback is not
  // called.
  try {
    settings::save_printers(with_row(*current, idx_, row));
  } catch (const std::exception& failure) {
    QMessageBox::critical(this, "Gagal", QString("Tidak bisa menyimpan printers.json: %1").arg(failure.what()));
    return;
  }
  // The callback runs before accept, so the panel's table is refilled while the dialog closes.
  if (stored_) stored_(row);
  accept();
}

}  // namespace kirna::shell
