/*
 * Builds the widgets of the configuration column: the fixed choice lists, labels, hints, light
 * buttons and the receipt row that both tabs carry. baris_struk puts the others together: a label,
 * two make_choice boxes and a Test button whose click runs the caller's callback.
 */
#include "shell/config_rows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/choice_box.h"
#include "shell/ui_style.h"

namespace kirna::shell {

const QStringList& receipt_widths() {
  // A function-local static builds each list once, on the first call, and returns a reference to
  // it, so callers never copy or rebuild it.
  static const QStringList widths{"32", "40", "42", "48"};
  return widths;
}

const QStringList& paper_sizes() {
  static const QStringList sizes{"FULL", "HALF"};
  return sizes;
}

QLabel* row_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(ui_font(10));
  // The column is half the window; a long label wraps rather than widen it.
  label->setWordWrap(true);
  return label;
}

QLabel* hint_label(const QString& text) {
  auto* hint = new QLabel(text);
  hint->setFont(ui_font(8));
  hint->setWordWrap(true);
  // The style sheet takes the colour as #rrggbb, which makes the hint text gray.
  hint->setStyleSheet(QString("color: %1;").arg(config_colour::kHint.name(QColor::HexRgb)));
  return hint;
}

QPushButton* light_button(const QString& text, const QString& object_name) {
  auto* button = new QPushButton(text);
  button->setObjectName(object_name);
  button->setFont(ui_font(10));
  button->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid #cbd5e1; padding: 3px 10px; }"
                                "QPushButton:focus { border: 1px solid #2563eb; }")
                            .arg(config_colour::kButtonSoft.name(QColor::HexRgb)));
  return button;
}

ReceiptRow baris_struk(QVBoxLayout& tab, const QString& label, const QString& printer_name, const QString& suffix,
                       const QStringList& printers, std::function<void()> on_test) {
  QLabel* title = row_label(label);
  tab.addWidget(title);

  auto* line = new QHBoxLayout;
  line->setSpacing(5);
  ReceiptRow row{};
  // The suffix keeps the two rows' object names apart: "" gives cb_struk, and "_r" gives
  // cb_struk_r, cb_struk_width_r and btn_test_struk_r.
  row.printer = make_choice(printers, "cb_struk" + suffix, printer_name);
  // Screen readers on Linux name a choice by its label through this link.
  title->setBuddy(row.printer);
  row.width = make_choice(receipt_widths(), "cb_struk_width" + suffix, "Lebar CPL");
  row.width->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  row.width->setMinimumContentsLength(4);
  row.width->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row.test = light_button("Test", "btn_test_struk" + suffix);
  row.test->setAccessibleDescription("Cetak struk contoh ke printer struk yang dipilih");
  // The callback is moved into the lambda. The button is the connection's context, so the
  // connection ends when the button is destroyed.
  QObject::connect(row.test, &QPushButton::clicked, row.test, [on_test = std::move(on_test)] { on_test(); });
  line->addWidget(row.printer, 1);
  line->addWidget(row.width);
  line->addWidget(row.test);
  tab.addLayout(line);

  tab.addWidget(hint_label("Kotak kecil = lebar CPL (32=58mm, 40/42=76mm, 48=80mm)"));
  return row;
}

}  // namespace kirna::shell
