// The modal editor of one restaurant printer row, and the alias a new row
// is offered.
//
// Thread-safety: GUI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "settings/printer_table.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kirna::shell {

// The first of "dapur", "bar", "pesanan" that no row uses, else the first
// free "printer<n>" counting from 1.
std::string suggested_alias(const settings::PrinterTable& rows);

// `rows` with `row` put in place of position `idx`, or appended when idx is
// none (or no longer inside the table).
settings::PrinterTable with_row(const settings::PrinterTable& rows, std::optional<std::size_t> idx,
                                const settings::PrinterRow& row);

class RestoPrinterDialog : public QDialog {
 public:
  // `idx` is the row being edited, none for a new one. `printers` are the
  // choices of the printer field. `stored` runs once the table holding the
  // entered row has been saved, just before the dialog closes.
  RestoPrinterDialog(QWidget* parent, std::optional<std::size_t> idx, const settings::PrinterRow& row,
                     const std::vector<std::string>& printers,
                     std::function<void(const settings::PrinterRow&)> stored);

  // "Simpan": checks the input against the current table, saves the table
  // with the entered row and closes; on any problem a box over the dialog
  // says why and the dialog stays open with its input.
  void simpan();

 private:
  std::optional<std::size_t> idx_;
  std::function<void(const settings::PrinterRow&)> stored_;
  QLineEdit* alias_ = nullptr;
  QComboBox* printer_ = nullptr;
  QComboBox* cpl_ = nullptr;
  QCheckBox* enabled_ = nullptr;
};

}  // namespace kirna::shell
