// The building blocks of the configuration column: the receipt row that
// both tabs carry, labels, hints and buttons in the column's look.
//
// Thread-safety: GUI thread only.
#pragma once

#include <functional>

#include <QColor>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kirna::shell {

namespace config_colour {
inline const QColor kHint{0x80, 0x80, 0x80};        // gray hint lines
inline const QColor kButtonSoft{0xe2, 0xe8, 0xf0};  // #e2e8f0: Test, Kosongkan, Refresh Printer
inline const QColor kButtonMuted{0x94, 0xa3, 0xb8};  // #94a3b8: Edit Config, Reload
inline const QColor kSave{0x25, 0x63, 0xeb};        // #2563eb: SIMPAN PERUBAHAN
}  // namespace config_colour

// The ids of the mode radio buttons in mode_var.
inline constexpr int kModeErpId = 0;
inline constexpr int kModeRestoId = 1;

// The widths a receipt row offers (characters per line).
const QStringList& receipt_widths();
// The invoice paper sizes.
const QStringList& paper_sizes();

// A row label in the column's text font.
QLabel* row_label(const QString& text);
// A gray hint line.
QLabel* hint_label(const QString& text);
// A "Test" or "Kosongkan" button (#e2e8f0).
QPushButton* light_button(const QString& text, const QString& object_name);

struct ReceiptRow {
  QComboBox* printer;
  QComboBox* width;
  QPushButton* test;
};

// A receipt row at the end of `tab`: the label on its own line, then the
// printer choice (stretched), the width choice (4 characters) and "Test",
// then the width hint. Object names end with `suffix` ("" or "_r"); the
// printer choice is named for assistive technology `printer_name`.
ReceiptRow baris_struk(QVBoxLayout& tab, const QString& label, const QString& printer_name, const QString& suffix,
                       const QStringList& printers, std::function<void()> on_test);

}  // namespace kirna::shell
