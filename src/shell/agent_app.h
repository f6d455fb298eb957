// AgentApp: the agent's desktop window. It is the window hook for the
// service (log lines, print history, showing the window), builds the frame
// in a fixed order, starts the HTTP server once the hook is in place, hides
// to the tray instead of closing, and ends the process only through a
// confirmed exit.
//
// Thread-safety: GUI thread only. Other threads reach it through the hook
// (gui_thread_hook.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QObject>
#include <nlohmann/json.hpp>

#include "platform/autostart.h"
#include "settings/printer_table.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTime;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace kirna::service {
class HttpServer;
class ServiceApp;
}  // namespace kirna::service

namespace kirna::shell {

class GuiThreadHook;

// Flushes standard output and ends the process at once with `code`; no
// destructors, no waiting for the server's threads.
[[noreturn]] void end_process_now(int code);

struct ShellOptions {
  // Served on the PORT setting from step 11 on; null serves nothing (tests
  // that need no HTTP).
  const service::ServiceApp* service = nullptr;
  // How a confirmed exit ends the process (tests record it instead).
  std::function<void(int)> end_process = end_process_now;
  // Where autostart is registered; null uses the platform's own store.
  std::unique_ptr<platform::Autostart> autostart;
  // Whether this run is the installed agent (self-registration happens only
  // then); nullopt asks installed_run() about the running program.
  std::optional<bool> installed;
};

class AgentApp : public QObject {
 public:
  AgentApp(QMainWindow& root, ShellOptions options = {});
  ~AgentApp() override;
  AgentApp(const AgentApp&) = delete;
  AgentApp& operator=(const AgentApp&) = delete;

  // The live log: one "[HH:MM:SS] message" line, scrolled into view.
  void log(const std::string& message);
  void clear_log();
  // A print history entry at the top of the list and of PRINT_HISTORY; the
  // oldest beyond 50 leaves both. `printer` is neither shown nor kept.
  void add_history(const std::string& time, const std::string& type, const std::string& printer,
                   const std::string& info, const std::optional<nlohmann::json>& raw_data);

  // Withdraws the window when there is a tray icon, else minimises it.
  void sembunyikan();
  // Restores, raises, keeps it on top for 300 ms and gives it the focus.
  void tampilkan();
  // The tray menu's exit: the PIN or a yes/no confirmation, then the end of
  // the process with code 0.
  void minta_keluar();

  // Whether the HTTP server listens (false when its port was taken).
  bool serving() const;

  // ── Frame (agent_app.cpp) ──────────────────────────────────────────────
  QMainWindow& root;
  QLabel* lbl_status = nullptr;
  QPlainTextEdit* log_area = nullptr;
  QTreeWidget* tree = nullptr;
  std::unique_ptr<QSystemTrayIcon> tray;

  // ── Configuration panel (config_panel.cpp) ─────────────────────────────
  // The printers every choice offers, in the spooler's order.
  std::vector<std::string> printer_list;
  QLabel* logo_label = nullptr;
  QImage logo_img;
  QButtonGroup* mode_var = nullptr;  // ids: 0 "erp", 1 "resto"
  QCheckBox* minimized_var = nullptr;
  QTabWidget* nb = nullptr;
  QWidget* tab_erp = nullptr;
  QWidget* tab_resto = nullptr;
  QComboBox* cb_struk = nullptr;
  QComboBox* cb_struk_width = nullptr;
  QComboBox* cb_invoice = nullptr;
  QComboBox* cb_paper = nullptr;
  QComboBox* cb_pdf = nullptr;
  QComboBox* cb_struk_r = nullptr;
  QComboBox* cb_struk_width_r = nullptr;

  void refresh_printers();
  void update_logo_preview();
  std::pair<QComboBox*, QComboBox*> _struk_aktif() const;
  void terapkan_mode();
  void ganti_mode();
  void save_printer_config();
  void open_config_file();
  void reload_config_file();
  void toggle_minimized_cfg();
  void test_print(const std::string& type);

  // ── Reprint (reprint.cpp) ──────────────────────────────────────────────
  QPushButton* btn_reprint = nullptr;
  void reprint_selected();
  // The clock whose local date and time the copy mark shows; an empty
  // function restores the system clock (tests fix it).
  void set_reprint_clock(std::function<QDateTime()> clock);

  // ── Restaurant printers and API token (resto_panel.cpp) ────────────────
  QTreeWidget* tree_resto = nullptr;
  QLineEdit* ent_token = nullptr;

  // The lower part of the Resto tab, below its receipt row: the printer
  // table with its buttons, then the token row.
  void build_resto_panel(QVBoxLayout& tab);
  void isi_tree_resto();
  // The selected row's index; none (after a notice) when no row is selected.
  std::optional<std::size_t> _baris_terpilih();
  void tambah_printer_resto();
  void ubah_printer_resto();
  void hapus_printer_resto();
  // Prints the test receipt on the selected row's printer from a background
  // thread; the outcome comes back on the GUI thread.
  void test_printer_resto();
  // The modal editor for the row at `idx`, or for a new row when none.
  void dialog_printer_resto(std::optional<std::size_t> idx, const settings::PrinterRow& row);
  void show_token();
  void copy_token();
  void regen_token();

  // ── Autostart (autostart_control.cpp) ──────────────────────────────────
  QCheckBox* autostart_var = nullptr;
  // The box's click: writes or deletes the registration; false after a
  // "Registry Error: …" line.
  bool toggle_autostart();
  // Stores the box in AUTO_START and writes the settings.
  void toggle_autostart_cfg();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Frame.
  void build_header(QBoxLayout& page);
  void build_config_column(QBoxLayout& columns);
  void build_right_column(QBoxLayout& columns);
  QGroupBox* labelled_frame(const QString& title, int title_points, int margin);
  void start_server();

  // Configuration panel: the column's content in its order (step 8), and the
  // presetting of the choices from the settings (step 10).
  void build_config_panel(QVBoxLayout& column);
  void preset_choices();

  // Reprint: the button right of the history list (step 9).
  QPushButton* build_reprint_button();

  // Autostart.
  QCheckBox* build_autostart_box();
  void register_autostart_at_start();
  void show_autostart_state();
  platform::Autostart& autostart_store();

  ShellOptions options_;
  std::shared_ptr<GuiThreadHook> hook_;
  std::unique_ptr<service::HttpServer> server_;
  std::thread serving_;
  std::uint64_t next_row_id_ = 1;

  // Reprint.
  std::function<QDateTime()> reprint_clock_;
};

// The printers of the system's spooler in its order; empty on any failure.
std::vector<std::string> get_windows_printers();

// The Auto Start box's text, naming this platform's session start.
QString autostart_box_text();

// The icon file shipped beside the program.
std::filesystem::path app_icon_path();

}  // namespace kirna::shell
