// The settings store: CFG, its config.ini file and the token bootstrap.
//
// Thread-safety: every CFG read and write takes a short lock and copies one
// value (or one snapshot), so a reader on a request thread never sees a torn
// value. load_config/save_config run on the GUI thread (or at start-up).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace kirna::settings {

inline constexpr const char* APP_NAME = "Kirna Print Agent";
inline constexpr const char* APP_VERSION = "1.4.0";

// The 21 settings, with their defaults. Member names are the CFG keys.
struct Settings {
  bool CETAK_PPN = false;
  bool CETAK_LOGO = true;
  std::string LOGO_FILENAME = "logo.jpg";
  double PPN_RATE = 11.0;
  std::int64_t LOGO_WIDTH = 250;
  std::int64_t PORT = 7778;
  std::string PRINTER_STRUK;
  std::string PRINTER_INVOICE;
  std::int64_t WIDTH_STRUK = 42;
  std::int64_t WIDTH_INVOICE = 80;
  std::string PAPER_SIZE_INVOICE = "FULL";
  bool START_MINIMIZED = false;
  std::string PRINTER_PDF;
  std::string SUMATRA_PATH;
  std::string PDF_ENGINE = "auto";
  std::string API_TOKEN;
  std::string PRINTER_DAPUR;
  std::int64_t WIDTH_DAPUR = 48;
  std::string MODE;
  std::string PIN_KELUAR;
  bool AUTO_START = true;

  friend bool operator==(const Settings&, const Settings&) = default;
};

class ConfigStore {
 public:
  template <class T>
  T get(T Settings::*field) const {
    std::lock_guard lock(mutex_);
    return values_.*field;
  }
  template <class T, class U>
  void set(T Settings::*field, U&& value) {
    std::lock_guard lock(mutex_);
    values_.*field = std::forward<U>(value);
  }
  Settings snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  // Replaces every value at once (tests and start-up).
  void replace(Settings values) {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
  }

 private:
  mutable std::mutex mutex_;
  Settings values_;
};

extern ConfigStore CFG;

// The application directory (the directory of the running executable), set
// once at start-up; tests point it at a temporary directory.
void set_app_dir(const std::filesystem::path& dir);
std::filesystem::path app_dir();
// The full path of the running program file (for autostart).
void set_program_path(const std::filesystem::path& path);
std::filesystem::path program_path();

std::filesystem::path config_path();  // app_dir()/config.ini

// Reads config.ini into CFG by the read rules; a missing file changes nothing.
void load_config();
// Writes all settings to config.ini; throws std::runtime_error on failure.
void save_config();
// Gives CFG a new API token when it has none and saves; a save failure is
// ignored.
void token_bootstrap();
// 18 secure random bytes in URL-safe Base64 without padding (24 characters).
std::string new_api_token();

// What a load of config.ini found.
enum class ConfigLoad {
  missing,       // no config.ini: CFG unchanged
  unreadable,    // the file cannot be opened or is not text in the system
                 // code page: CFG unchanged
  loaded,        // every key set by its read rule
  port_invalid,  // AgentPort is present but not a whole number
};

// load_config with its outcome. On a bad AgentPort a Reload stops there:
// CetakLogo, CetakPPN and LogoFile are new, every later key keeps its value.
// With `read_past_bad_port` (used at start) PORT keeps its value and the
// remaining keys are still read, so the user's settings and token survive a
// start with a mistyped port.
ConfigLoad load_config_checked(bool read_past_bad_port = false);
// The same for the bytes of a config.ini file (never `missing`).
ConfigLoad load_config_bytes(std::string_view bytes, bool read_past_bad_port = false);

// The token bootstrap; with `write_back` false a new token stays in memory
// only (used when config.ini exists but could not be read, so the user's
// file is not replaced by defaults).
void token_bootstrap(bool write_back);

// The text of config.ini for these settings (UTF-8, before the code page).
std::string config_file_text(const Settings& values);

}  // namespace kirna::settings
