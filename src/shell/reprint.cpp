// The REPRINT button beside the print history: the newest entry printed
// again, unmarked or as a marked copy, through the agent's own endpoint so
// the reprint is logged and listed like any other print.
#include <algorithm>
#include <string>

#include <QDateTime>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/config.h"
#include "shell/agent_app.h"
#include "shell/own_agent_post.h"
#include "shell/print_history.h"
#include "shell/reprint_source.h"
#include "shell/ui_style.h"
#include "text/field.h"

namespace kirna::shell {

namespace {

using Json = nlohmann::json;

constexpr int kWidthChars = 15;

const char* const kTitle = "Cetak Ulang";
const char* const kOriginalMode = "ORIGINAL (RECOVERY)";
const char* const kCopyMode = "COPY / SALINAN";
const char* const kOnlyNewest = "Demi keamanan, Agent hanya mengizinkan cetak ulang\nTRANSAKSI TERAKHIR saja.";
const char* const kFinishedBytes =
    "Job ini berupa byte jadi dari aplikasi (bukan data nota) — cetak ulang lewat tombol cetak di aplikasinya.";
const char* const kUnknownSource =
    "Asal job ini tidak dapat dipastikan — cetak ulang lewat tombol cetak di aplikasinya.";
const char* const kChooseMode =
    "PILIH MODE:\n\n[YES] = CETAK ASLI (Darurat Printer Macet)\n[NO] = CETAK SALINAN (Arsip/Hilang)\n";
const char* const kUnmarkedOnly =
    " dicetak ulang apa adanya, tanpa tanda SALINAN (tanda salinan hanya untuk struk dan invoice).\n\n"
    "Cetak ulang sekarang?";

QString q(const std::string& text) { return QString::fromStdString(text); }

// The member as field text, or `absent` when the order lacks it.
std::string text_or(const Json& order, const char* key, const std::string& absent) {
  const Json* value = text::member(order, key);
  return value ? text::field_text(*value) : absent;
}

// The copy marks: an invoice names itself a copy in its shop and number;
// anything else laid out as a receipt gets the two footer lines instead.
void mark_as_copy(Json& order, const QDateTime& now) {
  const Json* type = text::member(order, "type");
  if (type != nullptr && *type == "invoice") {
    order["toko"] = text_or(order, "toko", "") + " (COPY)";
    order["noinvoice"] = text_or(order, "noinvoice", "") + " (CP)";
  } else {
    order["footer1"] = "** SALINAN / COPY (" + now.toString("dd/MM HH:mm").toStdString() + ") **";
    order["footer2"] = "** DILARANG KELUAR BARANG **";
  }
}

// The newest selected row, or null.
QTreeWidgetItem* first_selected_row(QTreeWidget& tree) {
  QTreeWidgetItem* first = nullptr;
  int first_index = 0;
  for (QTreeWidgetItem* row : tree.selectedItems()) {
    const int index = tree.indexOfTopLevelItem(row);
    if (first == nullptr || index < first_index) {
      first = row;
      first_index = index;
    }
  }
  return first;
}

}  // namespace

QPushButton* AgentApp::build_reprint_button() {
  btn_reprint = new QPushButton("🖨️ REPRINT");
  btn_reprint->setObjectName("btn_reprint");
  btn_reprint->setAccessibleName(btn_reprint->text());
  btn_reprint->setFont(ui_font(9, true));
  btn_reprint->setStyleSheet("QPushButton { background: #ef4444; color: white; border: none; padding: 4px; }"
                             "QPushButton:pressed { background: #dc2626; }");
  // 15 characters of the button's own font, like a text-sized button.
  // 15 average characters of its font, which leaves the history list room.
  btn_reprint->setFixedWidth(QFontMetrics(btn_reprint->font()).averageCharWidth() * kWidthChars + 8);
  btn_reprint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  connect(btn_reprint, &QPushButton::clicked, this, [this] { reprint_selected(); });
  return btn_reprint;
}

void AgentApp::set_reprint_clock(std::function<QDateTime()> clock) { reprint_clock_ = std::move(clock); }

void AgentApp::reprint_selected() {
  QTreeWidgetItem* row = first_selected_row(*tree);
  if (row == nullptr || PRINT_HISTORY.empty()) return;

  const HistoryItem& newest = PRINT_HISTORY.front();
  if (row->data(0, kHistoryRowIdRole).toULongLong() != newest.id) {
    QMessageBox::warning(&root, "Akses Ditolak", kOnlyNewest);
    return;
  }

  const ReprintSource source = reprint_source(newest);
  if (source == ReprintSource::bytes) {
    QMessageBox::information(&root, kTitle, kFinishedBytes);
    return;
  }
  if (source == ReprintSource::unknown) {
    QMessageBox::information(&root, kTitle, kUnknownSource);
    return;
  }

  // A copy, so the entry keeps the body it was printed from.
  Json order = *newest.data;
  std::string mode;
  if (source == ReprintSource::print_raw) {
    const auto answer = QMessageBox::question(&root, kTitle, kChooseMode,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
      mode = kOriginalMode;
      log("⚠️ REPRINT ASLI #" + text_or(order, "noinvoice", "None"));
    } else if (answer == QMessageBox::No) {
      mode = kCopyMode;
      mark_as_copy(order, reprint_clock_ ? reprint_clock_() : QDateTime::currentDateTime());
      log("ℹ️ REPRINT COPY #" + text_or(order, "noinvoice", "None"));
    } else {
      return;
    }
  } else {
    // Delivery notes and PDF notes have no place for copy marks: they go
    // back unchanged to the endpoint that printed them.
    const bool note = source == ReprintSource::surat_jalan;
    const std::string what = note ? "Surat jalan #" + text_or(order, "nobukti", "None") : "Nota PDF ini";
    const auto answer =
        QMessageBox::question(&root, kTitle, q(what + kUnmarkedOnly), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    mode = kOriginalMode;
    log(note ? "⚠️ REPRINT ASLI SURAT JALAN #" + text_or(order, "nobukti", "None")
             : "⚠️ REPRINT ASLI NOTA PDF " + text_or(order, "url", ""));
  }

  OwnAgentPost post{settings::CFG.get(&settings::Settings::PORT), reprint_path(source), std::move(order)};
  post_to_own_agent(
      this, std::move(post),
      [this, mode](int) { QMessageBox::information(&root, "Info", q("Dokumen (" + mode + ") dikirim.")); },
      [this](const std::string& failure) { QMessageBox::critical(&root, "Error", q(failure)); });
}

}  // namespace kirna::shell
