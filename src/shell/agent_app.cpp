/*
 * Builds and runs the agent's main window, which the service reaches through a GuiThreadHook to
 * log lines, add print history and show itself. The constructor works in numbered steps whose
 * order matters: the hook is installed before any widget so that everything after it can log, and
 * the HTTP server starts only after every widget the hook touches exists. The destructor reverses
 * this, releasing waiting request threads before it joins the serving thread. Closing the window
 * only hides it; the process ends only through minta_keluar, by way of options_.end_process.
 */
#include "shell/agent_app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/spooler.h"
#include "service/http_server.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "shell/exit_prompt.h"
#include "shell/gui_thread_hook.h"
#include "shell/log_view.h"
#include "shell/print_history.h"
#include "shell/tray.h"
#include "shell/ui_style.h"
#include "shell/window_geometry.h"

namespace kirna::shell {

using settings::CFG;
using settings::Settings;

namespace {

// How long tampilkan keeps the window flagged stay-on-top before clearing the flag again.
constexpr int kStayOnTopMs = 300;
static_assert(kHistoryRowIdRole == Qt::UserRole);

QString q(const std::string& text) { return QString::fromStdString(text); }

QString hex(const QColor& colour) { return colour.name(QColor::HexRgb); }

// Returns 0 when there is no primary screen, and window_height receives that 0 as it stands.
int screen_height() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

}  // namespace

// fflush(nullptr) flushes every open C output stream, because std::_Exit skips atexit handlers and
// static destructors, so ~AgentApp never runs and the server thread is never joined.
void end_process_now(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// Gives an empty list both when platform::spooler() returns null and when enum_printers throws.
std::vector<std::string> get_windows_printers() {
  try {
    if (platform::Spooler* spooler = platform::spooler()) return spooler->enum_printers();
  } catch (const std::exception&) {
    // No list is better than no window.
  }
  return {};
}

std::filesystem::path app_icon_path() { return settings::app_dir() / "app.ico"; }

// The tray image is loaded once and serves both the window icon and the tray icon.
AgentApp::AgentApp(QMainWindow& root_window, ShellOptions options) : root(root_window), options_(std::move(options)) {
  // 1. The window hook first, so everything below can log.
  hook_ = std::make_shared<GuiThreadHook>(*this);
  // Must come before start_server, so that a request arriving at once already finds the hook.
  service::set_gui_instance(hook_);

  // 2. Title and size; the window manager places it.
  root.setWindowTitle(QString("%1 v%2").arg(settings::APP_NAME, settings::APP_VERSION));
  root.resize(kWindowWidth, window_height(screen_height()));
  root.setFont(ui_font(10));
  const TrayImage image = load_tray_image(app_icon_path());
  if (image.icon) root.setWindowIcon(*image.icon);

  // 3. The printers every choice offers.
  printer_list = get_windows_printers();

  // 4. The close button hides.
  root.installEventFilter(this);

  // 5. The tray icon, when the desktop has a tray.
  tray = pasang_tray(*this, image);

  // 6. Tray mode: hidden as soon as the event loop runs.
  if (CFG.get(&Settings::START_MINIMIZED)) QTimer::singleShot(0, this, [this] { sembunyikan(); });

  // The object name makes the "#page" selector style this widget's own background only, not its
  // children.
  auto* page = new QWidget;
  page->setObjectName("page");
  page->setStyleSheet(QString("#page { background: %1; }").arg(hex(colour::kBackground)));
  auto* page_layout = new QVBoxLayout(page);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->setSpacing(0);
  // The main window takes ownership of the page and, through it, of every widget built below.
  root.setCentralWidget(page);

  // 7. Header.
  build_header(*page_layout);

  // 8, 9. The two columns share the width equally and fill the height.
  auto* columns = new QHBoxLayout;
  columns->setContentsMargins(10, 5, 10, 5);
  columns->setSpacing(10);
  // Stretch 1 gives the columns all the height left below the header.
  page_layout->addLayout(columns, 1);
  build_config_column(*columns);
  build_right_column(*columns);

  // 10.
  preset_choices();

  // 11. Requests find the hook set from their first byte on.
  start_server();

  // 12.
  log("🚀 Agent Started.");

  // 13.
  register_autostart_at_start();

  // 14.
  const std::string printers_error = settings::printers_file_error();
  // load_printers ran at start-up before the log existed, so its read error is reported only now.
  if (!printers_error.empty()) log("⚠️ " + printers_error + " — perbaiki/hapus berkasnya lalu Reload.");
}

AgentApp::~AgentApp() {
  // Release request threads waiting on the GUI before waiting for them.
  hook_->detach();
  // Clears the global instance only while it is still this window's hook, so a hook installed by
  // another window stays in place.
  if (service::gui_instance() == hook_) service::set_gui_instance(nullptr);
  if (server_) server_->stop();
  // Joining here, in the body, ensures the thread is done before server_ is destroyed with the
  // members, since the thread uses server_ through a raw pointer.
  if (serving_.joinable()) serving_.join();
  if (tray) tray->hide();
  root.removeEventFilter(this);
}

// server_ is kept even when bind fails, so the joinable thread is what tells a listening server
// apart.
bool AgentApp::serving() const { return server_ && serving_.joinable(); }

void AgentApp::start_server() {
  if (!options_.service) return;
  const std::int64_t port = CFG.get(&Settings::PORT);
  server_ = std::make_unique<service::HttpServer>(*options_.service);
  // On failure the port message is logged and no thread starts, so serving() stays false.
  if (!server_->bind("0.0.0.0", port)) {
    log(service::port_unavailable_text(port));
    return;
  }
  serving_ = std::thread([server = server_.get()] { server->serve(); });
}

QGroupBox* AgentApp::labelled_frame(const QString& title, int title_points, int margin) {
  auto* frame = new QGroupBox(title);
  frame->setFlat(true);
  // margin-top leaves room above the border for the title; `margin` is the title's left offset in
  // pixels.
  frame->setStyleSheet(QString("QGroupBox { background: %1; border: 1px solid #e2e8f0; margin-top: 1.4em;"
                               " font-family: '%2'; font-size: %3pt; font-weight: bold; }"
                               "QGroupBox::title { subcontrol-origin: margin; left: %4px; padding: 0 3px; }")
                           .arg(hex(colour::kPanel), ui_font(title_points).family())
                           .arg(title_points)
                           .arg(margin));
  return frame;
}

void AgentApp::build_header(QBoxLayout& page) {
  auto* header = new QWidget;
  header->setObjectName("header");
  header->setStyleSheet(QString("#header { background: %1; }").arg(hex(colour::kPanel)));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 15, 20, 15);
  row->setSpacing(15);

  // The logo preview; the configuration panel fills it from LogoFile.
  logo_label = new QLabel;
  logo_label->setAccessibleName("Logo");
  row->addWidget(logo_label);
  // Called once logo_label exists, because it fills that label.
  update_logo_preview();

  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel("KIRNA POS AGENT");
  title->setFont(ui_font(18, true));
  title->setStyleSheet(QString("color: %1;").arg(hex(colour::kTitle)));
  lbl_status = new QLabel(QString("Local Server Active: %1  ·  Kirna Print Service API")
                              .arg(CFG.get(&Settings::PORT)));
  lbl_status->setFont(ui_font(11));
  lbl_status->setStyleSheet(QString("color: %1;").arg(hex(colour::kStatus)));
  titles->addWidget(title);
  titles->addWidget(lbl_status);
  row->addLayout(titles, 1);

  page.addWidget(header);
  page.addSpacing(5);
}

void AgentApp::build_config_column(QBoxLayout& columns) {
  QGroupBox* frame = labelled_frame("Konfigurasi Printer", 11, 15);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(8);
  build_config_panel(*column);
  // The two columns share the width equally, whatever their contents would
  // like: each is laid out in the half it gets (long labels wrap).
  frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  columns.addWidget(frame, 1);
}

void AgentApp::build_right_column(QBoxLayout& columns) {
  auto* right = new QVBoxLayout;
  right->setSpacing(5);

  QGroupBox* log_frame = labelled_frame("System Log (Live)", 11, 10);
  auto* log_layout = new QVBoxLayout(log_frame);
  log_layout->setContentsMargins(10, 10, 10, 10);
  log_area = new LogView(15, log_font(10));
  log_area->setObjectName("log_area");
  log_area->setAccessibleName("System Log");
  log_area->setStyleSheet(QString("QPlainTextEdit { color: %1; background: %2; border: none; }")
                              .arg(hex(colour::kLogText), hex(colour::kLogBackground)));
  log_layout->addWidget(log_area, 1);

  auto* buttons = new QHBoxLayout;
  auto* clear = new QPushButton("Bersihkan Log");
  clear->setObjectName("btn_clear_log");
  clear->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid #cbd5e1; padding: 4px 12px; }")
                           .arg(hex(colour::kButtonLight)));
  auto* hide = new QPushButton("Hide to Tray");
  hide->setObjectName("btn_hide_to_tray");
  hide->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid #94a3b8; padding: 4px 12px; }")
                          .arg(hex(colour::kButtonGrey)));
  connect(clear, &QPushButton::clicked, this, [this] { clear_log(); });
  connect(hide, &QPushButton::clicked, this, [this] { sembunyikan(); });
  buttons->addWidget(clear);
  buttons->addStretch(1);
  buttons->addWidget(hide);
  log_layout->addLayout(buttons);
  right->addWidget(log_frame, 1);

  QGroupBox* history_frame = labelled_frame("Riwayat Cetak (Terakhir)", 10, 10);
  auto* history_layout = new QHBoxLayout(history_frame);
  history_layout->setContentsMargins(10, 10, 10, 10);
  tree = new QTreeWidget;
  tree->setObjectName("history");
  tree->setAccessibleName("Riwayat Cetak");
  tree->setColumnCount(3);
  tree->setHeaderLabels({"Jam", "Tipe", "Detail"});
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  // 60, 60 and 180 pixels, widened where this system's font needs more for
  // the longest type, so SURAT_JALAN is never cut.
  const int type_width = tree->fontMetrics().horizontalAdvance("SURAT_JALAN") + 14;
  tree->setColumnWidth(0, std::max(60, tree->fontMetrics().horizontalAdvance("00:00:00") + 14));
  tree->setColumnWidth(1, std::max(60, type_width));
  tree->setColumnWidth(2, 180);
  tree->header()->setStretchLastSection(true);
  // Five rows on show.
  const int row_height = tree->fontMetrics().height() + 6;
  // Height is the header, five rows and the frame on both sides; for example, a 16-pixel font
  // gives 22-pixel rows, and with a 24-pixel header and a 1-pixel frame that makes 24 + 110 + 2 =
  // 136.
  tree->setFixedHeight(tree->header()->sizeHint().height() + 5 * row_height + 2 * tree->frameWidth());
  history_layout->addWidget(tree, 1);
  // build_reprint_button may return null, and then no button is placed.
  if (QPushButton* reprint = build_reprint_button()) history_layout->addWidget(reprint);
  right->addWidget(history_frame);

  auto* right_column = new QWidget;
  right_column->setLayout(right);
  right->setContentsMargins(0, 0, 0, 0);
  // Same policy as the configuration column, so the two halves stay equal.
  right_column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  columns.addWidget(right_column, 1);
}

void AgentApp::log(const std::string& message) {
  const QString line = QString("[%1] %2").arg(QTime::currentTime().toString("HH:mm:ss"), q(message));
  log_area->appendPlainText(line);
  // Jumps to the bottom after each line, so the newest entry is always in view.
  log_area->verticalScrollBar()->setValue(log_area->verticalScrollBar()->maximum());
}

void AgentApp::clear_log() { log_area->clear(); }

void AgentApp::add_history(const std::string& time, const std::string& type, const std::string&,
                           const std::string& info, const std::optional<nlohmann::json>& raw_data) {
  // Ids start at 1 and only grow, so each row can be found again after other rows have moved.
  const std::uint64_t id = next_row_id_++;
  auto* row = new QTreeWidgetItem({q(time), q(type).toUpper(), q(info)});
  row->setData(0, kHistoryRowIdRole, QVariant::fromValue<qulonglong>(id));
  // A long detail is cut by the column; hovering shows it whole.
  row->setToolTip(2, q(info));
  tree->insertTopLevelItem(0, row);
  // remember_print returns the id of the entry it evicted, if any. The search runs from the bottom
  // because new rows go in at the top, so the evicted one sits near the end. For example, the 51st
  // entry evicts id 1, found at the last row.
  if (const auto dropped = remember_print({id, raw_data, type, info})) {
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
      if (tree->topLevelItem(i)->data(0, kHistoryRowIdRole).toULongLong() == *dropped) {
        delete tree->takeTopLevelItem(i);
        break;
      }
    }
  }
}

void AgentApp::sembunyikan() {
  if (tray) {
    // With a tray icon there is a way back to a hidden window; without one, minimising keeps it on
    // the taskbar.
    root.hide();
  } else {
    root.showMinimized();
  }
}

void AgentApp::tampilkan() {
  // Clears only the minimised bit, so any other state such as maximised survives.
  if (root.isMinimized()) root.setWindowState(root.windowState() & ~Qt::WindowMinimized);
  root.show();
  root.raise();
  if (QWindow* window = root.windowHandle()) {
    // Setting the flag brings the window to the front; the timer clears it again so it does not
    // stay above other windows. The timer looks up the window handle afresh, since it may have
    // changed in the meantime.
    window->setFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(kStayOnTopMs, this, [this] {
      if (QWindow* w = root.windowHandle()) w->setFlag(Qt::WindowStaysOnTopHint, false);
    });
  }
  root.activateWindow();
}

void AgentApp::minta_keluar() {
  // Shows the window first, so the confirmation appears over a visible parent.
  tampilkan();
  if (!confirm_exit(&root, CFG.get(&Settings::PIN_KELUAR))) return;
  if (tray) tray->hide();
  root.hide();
  // With the default end_process_now, the process ends here and the destructor never runs.
  options_.end_process(0);
}

bool AgentApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &root && event->type() == QEvent::Close) {
    // Returning true stops Qt from closing the window; events for other objects go to the base
    // filter.
    event->ignore();
    sembunyikan();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kirna::shell
