// The lower part of the Resto tab: the restaurant printer table with its
// editor, and the API token row.
#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <QBoxLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "render/fixed_sequences.h"
#include "service/spool_raw.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "shell/agent_app.h"
#include "shell/config_rows.h"
#include "shell/resto_printer_dialog.h"
#include "shell/ui_style.h"

namespace kirna::shell {

using settings::CFG;
using settings::PrinterRow;
using settings::PrinterTable;
using settings::Settings;

namespace {

// Each table row keeps, as text, its position in resto_printers() at the time isi_tree_resto
// filled the table; _baris_terpilih reads it back as the table index.
constexpr int kRowIndexRole = Qt::UserRole;
// The table's fixed height fits the header and this many rows; further rows scroll.
constexpr int kRowsOnShow = 4;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Runs `call(app)` on the GUI thread later, unless the window is gone by
// then. The guard is made on the GUI thread; other threads only copy it.
void queue_on_gui_thread(const QPointer<AgentApp>& guard, std::function<void(AgentApp&)> call) {
  // Posting to the application object with a queued connection runs the lambda in the GUI event
  // loop on a later pass, and the guard is checked only then.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard, call = std::move(call)] {
        if (guard) call(*guard);
      },
      Qt::QueuedConnection);
}

}  // namespace

// Widgets are built top to bottom, and the table and the token field are filled last, once
// tree_resto and ent_token exist.
void AgentApp::build_resto_panel(QVBoxLayout& tab) {
  tab.addSpacing(6);
  QLabel* table_label = row_label("Printer Dapur / Bar / Pesanan (alias):");
  tab.addWidget(table_label);

  tree_resto = new QTreeWidget;
  tree_resto->setObjectName("tree_resto");
  tree_resto->setAccessibleName("Printer Dapur / Bar / Pesanan");
  tree_resto->setColumnCount(4);
  tree_resto->setHeaderLabels({"Alias", "Printer Windows", "CPL", "Aktif"});
  tree_resto->setRootIsDecorated(false);
  tree_resto->setUniformRowHeights(true);
  // Several rows can be selected, but every action uses only the first selected row in table
  // order.
  tree_resto->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QHeaderView* header = tree_resto->header();
  header->setStretchLastSection(false);
  // Pixel widths; with last-section stretch off, only column 1 (the printer name) grows to take
  // the remaining width.
  const int widths[] = {70, 170, 40, 45};
  for (int column = 0; column < 4; ++column) tree_resto->setColumnWidth(column, widths[column]);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  // The height of a real row, measured on a sample row that goes again.
  tree_resto->addTopLevelItem(new QTreeWidgetItem({"dapur", "Kasir", "48", "ya"}));
  // The max keeps at least one line of the view's font if the row hint comes back smaller.
  const int row_height = std::max(tree_resto->sizeHintForRow(0), tree_resto->fontMetrics().height());
  tree_resto->clear();
  // Header plus four rows plus the frame on both sides; for example, a 20 px header, 18 px rows
  // and a 1 px frame give 20 + 72 + 2 = 94 px.
  tree_resto->setFixedHeight(header->sizeHint().height() + kRowsOnShow * row_height + 2 * tree_resto->frameWidth());
  // The click that starts a double-click also selects the row, so the editor finds it as the
  // selection.
  connect(tree_resto, &QTreeWidget::itemDoubleClicked, this, [this] { ubah_printer_resto(); });
  table_label->setBuddy(tree_resto);
  tab.addWidget(tree_resto);

  auto* buttons = new QHBoxLayout;
  QPushButton* add = light_button("+ Tambah", "btn_resto_tambah");
  QPushButton* edit = light_button("Ubah", "btn_resto_ubah");
  QPushButton* remove = light_button("Hapus", "btn_resto_hapus");
  QPushButton* test = light_button("Test", "btn_resto_test");
  connect(add, &QPushButton::clicked, this, [this] { tambah_printer_resto(); });
  connect(edit, &QPushButton::clicked, this, [this] { ubah_printer_resto(); });
  connect(remove, &QPushButton::clicked, this, [this] { hapus_printer_resto(); });
  connect(test, &QPushButton::clicked, this, [this] { test_printer_resto(); });
  buttons->addWidget(add);
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  buttons->addWidget(test);
  tab.addLayout(buttons);

  tab.addWidget(
      hint_label("Alias sama dengan isian di KirnaResto-OS (Stasiun Dapur / Printer Perangkat). Tersimpan langsung."));

  tab.addSpacing(6);
  QLabel* token_label = row_label("Token API (KirnaResto-OS → Pengaturan › Printer Perangkat):");
  tab.addWidget(token_label);
  auto* token_row = new QHBoxLayout;
  ent_token = new QLineEdit;
  ent_token->setObjectName("ent_token");
  ent_token->setAccessibleName("Token API");
  // The field only shows the token; it changes through regen_token and is copied through
  // copy_token.
  ent_token->setReadOnly(true);
  ent_token->setFont(log_font(10));
  ent_token->setStyleSheet("QLineEdit { background: #f8fafc; }");
  token_label->setBuddy(ent_token);
  QPushButton* renew = light_button("Baru", "btn_token_baru");
  QPushButton* copy = light_button("Salin", "btn_token_salin");
  connect(renew, &QPushButton::clicked, this, [this] { regen_token(); });
  connect(copy, &QPushButton::clicked, this, [this] { copy_token(); });
  token_row->addWidget(ent_token, 1);
  token_row->addWidget(renew);
  token_row->addWidget(copy);
  tab.addLayout(token_row);

  // Both fillers return early while their widget is still null, so this call must come after the
  // widgets above are made.
  isi_tree_resto();
  show_token();
}

// Safe to call before the panel exists, for example from the dialog callback. The table is rebuilt
// from the current settings snapshot, so the stored indices always match that snapshot's order.
void AgentApp::isi_tree_resto() {
  if (!tree_resto) return;
  tree_resto->clear();
  const settings::PrinterTablePtr rows = settings::resto_printers();
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const PrinterRow& row = (*rows)[i];
    auto* item = new QTreeWidgetItem(
        {q(row.alias), q(row.printer), QString::number(row.cpl), row.enabled ? "ya" : "tidak"});
    item->setData(0, kRowIndexRole, QString::number(i));
    tree_resto->addTopLevelItem(item);
  }
}

// Scans rows in table order and returns the stored index of the first selected one. With no
// selection it tells the user and returns nullopt, so every caller simply stops. The index may be
// stale if the settings changed after the last fill, which is why callers check it against the
// size.
std::optional<std::size_t> AgentApp::_baris_terpilih() {
  for (int i = 0; i < tree_resto->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tree_resto->topLevelItem(i);
    if (item->isSelected()) return item->data(0, kRowIndexRole).toString().toULongLong();
  }
  QMessageBox::information(&root, "Printer Resto", "Pilih satu baris dulu.");
  return std::nullopt;
}

// A new row starts with a free alias, 48 characters per line and switched on; the nullopt index
// makes the dialog append it.
void AgentApp::tambah_printer_resto() {
  PrinterRow row;
  row.alias = suggested_alias(*settings::resto_printers());
  row.cpl = 48;
  row.enabled = true;
  dialog_printer_resto(std::nullopt, row);
}

// The dialog gets a copy of the row at the selected index and replaces that position on save.
void AgentApp::ubah_printer_resto() {
  const std::optional<std::size_t> idx = _baris_terpilih();
  if (!idx) return;
  const settings::PrinterTablePtr rows = settings::resto_printers();
  if (*idx >= rows->size()) return;  // the table changed under a stale selection
  dialog_printer_resto(idx, (*rows)[*idx]);
}

void AgentApp::dialog_printer_resto(std::optional<std::size_t> idx, const PrinterRow& row) {
  // The callback runs only after the dialog has stored the row; it refills the table so the shown
  // rows and their indices follow the saved file. exec blocks in a modal loop until Simpan
  // succeeds or Batal is pressed.
  RestoPrinterDialog dialog(&root, idx, row, printer_list, [this](const PrinterRow& stored) {
    isi_tree_resto();
    log("💾 Printer \"" + stored.alias + "\" -> " + stored.printer + " (" + (stored.enabled ? "aktif" : "nonaktif") +
        ")");
  });
  dialog.exec();
}

void AgentApp::hapus_printer_resto() {
  const std::optional<std::size_t> idx = _baris_terpilih();
  if (!idx) return;
  const settings::PrinterTablePtr rows = settings::resto_printers();
  if (*idx >= rows->size()) return;
  // A copy of the row, used for the question and for the log line after the table is replaced.
  const PrinterRow row = (*rows)[*idx];
  const QString question =
      QString("Hapus alias \"%1\" (%2)?\nTiket yang dikirim ke alias ini akan ditolak sampai alias dibuat lagi.")
          .arg(q(row.alias), q(row.printer));
  if (QMessageBox::question(&root, "Hapus Printer", question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes) {
    return;
  }
  // The new table keeps the other rows in order; for example, [dapur, bar, pesanan] without index
  // 1 becomes [dapur, pesanan].
  PrinterTable rest;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    if (i != *idx) rest.push_back((*rows)[i]);
  }
  // If the save throws, the shown table is left as it was and only the error box appears.
  try {
    settings::save_printers(rest);
  } catch (const std::exception& failure) {
    QMessageBox::critical(&root, "Gagal", QString("Tidak bisa menyimpan printers.json: %1").arg(failure.what()));
    return;
  }
  // Refilled after the save because every row after the removed one moves up by one position.
  isi_tree_resto();
  log("🗑️ Printer \"" + row.alias + "\" dihapus.");
}

void AgentApp::test_printer_resto() {
  const std::optional<std::size_t> idx = _baris_terpilih();
  if (!idx) return;
  const settings::PrinterTablePtr rows = settings::resto_printers();
  if (*idx >= rows->size()) return;
  // Enabled or not: the test is how a row is checked before it is switched on.
  const PrinterRow row = (*rows)[*idx];
  // The test runs on a detached thread with its own copy of the row, so the window is free while
  // spooling. The guard is made here on the GUI thread and checked when the result is queued back.
  std::thread([guard = QPointer<AgentApp>(this), row] {
    std::string failure;
    try {
      // Any exception, from rendering the test bytes for this CPL or from spooling, becomes the
      // failure text.
      const std::string bytes = render::test_bytes(text::Json(row.cpl));
      // Spooling under service::_PRINT_LOCK makes this test take its turn with any other code that
      // holds the same lock.
      std::lock_guard lock(service::_PRINT_LOCK);
      service::spool_raw(row.printer, bytes, "Kirna test " + row.alias);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // On success the result is only logged; on failure an error box names the printer and the
    // error.
    if (failure.empty()) {
      queue_on_gui_thread(guard, [row](AgentApp& app) { app.log("🖨️ TEST " + row.alias + " -> " + row.printer); });
    } else {
      queue_on_gui_thread(guard, [row, failure](AgentApp& app) {
        QMessageBox::critical(&app.root, "Gagal", q(row.printer + ": " + failure));
      });
    }
  }).detach();
}

void AgentApp::show_token() {
  // Does nothing before the token row is built.
  if (ent_token) ent_token->setText(q(CFG.get(&Settings::API_TOKEN)));
}

void AgentApp::copy_token() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Puts the token as CFG holds it at the moment on the clipboard, not the field's text.
  clipboard->clear();
  clipboard->setText(q(CFG.get(&Settings::API_TOKEN)));
  log("📋 Token API disalin ke clipboard.");
}

// Answering No leaves the token and the file untouched.
void AgentApp::regen_token() {
  if (QMessageBox::question(&root, "Token Baru", "Buat token baru? Semua perangkat KirnaResto-OS harus diisi ulang.",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  // In force at once: the next request is checked against the new token.
  CFG.set(&Settings::API_TOKEN, settings::new_api_token());
  // CFG already holds the new token when the save is tried; only a successful save updates the
  // field and writes the log line.
  try {
    settings::save_config();
  } catch (const std::exception&) {
    return;  // the field keeps showing the token the file still holds
  }
  show_token();
  log("🔑 Token API diganti.");
}

}  // namespace kirna::shell
