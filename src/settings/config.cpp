// Loading and saving config.ini, and the token bootstrap.
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <QByteArray>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/secure_random.h"
#include "settings/config.h"
#include "settings/ini_file.h"
#include "text/columns.h"
#include "text/field.h"

namespace kirna::settings {

namespace {

constexpr std::string_view kSection = "DEFAULT";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

using Values = std::map<std::string, std::string>;

const std::string* find(const Values& values, const std::string& lower_key) {
  auto it = values.find(lower_key);
  return it == values.end() ? nullptr : &it->second;
}

// "ya" flags: true only for ya in any letter case; absent gives the default.
bool ya_flag(const Values& v, const char* key, bool fallback) {
  const std::string* s = find(v, key);
  if (!s) return fallback;
  return text::to_lower(*s) == "ya";
}

std::string plain(const Values& v, const char* key, const std::string& fallback) {
  const std::string* s = find(v, key);
  return s ? *s : fallback;
}

std::string trimmed_lower(const Values& v, const char* key, const std::string& fallback) {
  const std::string* s = find(v, key);
  return s ? text::to_lower(text::trim(*s)) : fallback;
}

std::string trimmed(const Values& v, const char* key, const std::string& fallback) {
  const std::string* s = find(v, key);
  return s ? text::trim(*s) : fallback;
}

// A guarded whole number: absent gives the default, a value that is not a
// whole number keeps what CFG held.
void load_guarded_whole(const Values& v, const char* key, std::int64_t Settings::*field, std::int64_t fallback) {
  const std::string* s = find(v, key);
  if (!s) {
    CFG.set(field, fallback);
    return;
  }
  std::int64_t n = 0;
  if (text::parse_whole(*s, n)) CFG.set(field, n);
}

// The DEFAULT section of config.ini's bytes, or nothing when they are not
// text in their code page.
std::optional<Values> decode_file(std::string_view bytes) {
  std::string utf8;
  try {
    // Notepad can save "UTF-8 with BOM"; such a file is read as UTF-8
    // whatever the system code page.
    if (bytes.starts_with(kUtf8Bom)) {
      utf8 = platform::code_page_named("UTF-8")->to_utf8(bytes.substr(kUtf8Bom.size()));
    } else {
      utf8 = platform::system_code_page()->to_utf8(bytes);
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return read_ini_section(utf8, kSection);
}

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  try {
    // A read error (a directory named config.ini, a failing disk) throws
    // from the stream buffer.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ConfigLoad load_config_checked(bool read_past_bad_port) {
  const std::filesystem::path path = config_path();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return ConfigLoad::missing;
  const std::optional<std::string> bytes = read_file(path);
  if (!bytes) return ConfigLoad::unreadable;
  return load_config_bytes(*bytes, read_past_bad_port);
}

ConfigLoad load_config_bytes(std::string_view bytes, bool read_past_bad_port) {
  const std::optional<Values> read = decode_file(bytes);
  if (!read) return ConfigLoad::unreadable;
  const Values& v = *read;
  const Settings defaults;

  CFG.set(&Settings::CETAK_LOGO, ya_flag(v, "cetaklogo", true));
  CFG.set(&Settings::CETAK_PPN, ya_flag(v, "cetakppn", defaults.CETAK_PPN));
  CFG.set(&Settings::LOGO_FILENAME, plain(v, "logofile", defaults.LOGO_FILENAME));

  ConfigLoad outcome = ConfigLoad::loaded;
  if (const std::string* port = find(v, "agentport")) {
    std::int64_t n = 0;
    if (text::parse_whole(*port, n)) {
      CFG.set(&Settings::PORT, n);
    } else {
      outcome = ConfigLoad::port_invalid;
      if (!read_past_bad_port) return outcome;
    }
  } else {
    CFG.set(&Settings::PORT, defaults.PORT);
  }

  CFG.set(&Settings::PRINTER_STRUK, plain(v, "printerstruk", defaults.PRINTER_STRUK));
  CFG.set(&Settings::PRINTER_INVOICE, plain(v, "printerinvoice", defaults.PRINTER_INVOICE));
  CFG.set(&Settings::PAPER_SIZE_INVOICE, plain(v, "papersizeinvoice", defaults.PAPER_SIZE_INVOICE));
  CFG.set(&Settings::START_MINIMIZED, ya_flag(v, "startminimized", defaults.START_MINIMIZED));
  CFG.set(&Settings::PRINTER_PDF, plain(v, "printerpdf", defaults.PRINTER_PDF));
  CFG.set(&Settings::SUMATRA_PATH, plain(v, "sumatrapath", defaults.SUMATRA_PATH));
  std::string engine = trimmed_lower(v, "pdfengine", defaults.PDF_ENGINE);
  CFG.set(&Settings::PDF_ENGINE, engine.empty() ? std::string("auto") : engine);
  CFG.set(&Settings::API_TOKEN, trimmed(v, "apitoken", defaults.API_TOKEN));
  CFG.set(&Settings::PRINTER_DAPUR, plain(v, "printerdapur", defaults.PRINTER_DAPUR));
  CFG.set(&Settings::MODE, trimmed_lower(v, "mode", defaults.MODE));
  CFG.set(&Settings::PIN_KELUAR, trimmed(v, "pinkeluar", defaults.PIN_KELUAR));
  CFG.set(&Settings::AUTO_START, trimmed_lower(v, "autostart", "") != "tidak");

  load_guarded_whole(v, "widthdapur", &Settings::WIDTH_DAPUR, defaults.WIDTH_DAPUR);
  if (const std::string* rate = find(v, "ppnrate")) {
    double d = 0;
    if (text::parse_decimal(*rate, d)) CFG.set(&Settings::PPN_RATE, d);
  } else {
    CFG.set(&Settings::PPN_RATE, defaults.PPN_RATE);
  }
  load_guarded_whole(v, "logowidth", &Settings::LOGO_WIDTH, defaults.LOGO_WIDTH);
  load_guarded_whole(v, "widthstruk", &Settings::WIDTH_STRUK, defaults.WIDTH_STRUK);
  load_guarded_whole(v, "widthinvoice", &Settings::WIDTH_INVOICE, defaults.WIDTH_INVOICE);
  return outcome;
}

void load_config() { (void)load_config_checked(); }

std::string config_file_text(const Settings& s) {
  auto flag = [](bool b) { return std::string(b ? "ya" : "tidak"); };
  auto num = [](std::int64_t n) { return std::to_string(n); };
  std::string mode = (s.MODE == "erp" || s.MODE == "resto") ? s.MODE : std::string();
  return write_ini_section(kSection, {
                                         {"cetaklogo", flag(s.CETAK_LOGO)},
                                         {"cetakppn", flag(s.CETAK_PPN)},
                                         {"ppnrate", text::float_text(s.PPN_RATE)},
                                         {"logofile", s.LOGO_FILENAME},
                                         {"logowidth", num(s.LOGO_WIDTH)},
                                         {"agentport", num(s.PORT)},
                                         {"printerstruk", s.PRINTER_STRUK},
                                         {"printerinvoice", s.PRINTER_INVOICE},
                                         {"widthstruk", num(s.WIDTH_STRUK)},
                                         {"widthinvoice", num(s.WIDTH_INVOICE)},
                                         {"papersizeinvoice", s.PAPER_SIZE_INVOICE},
                                         {"startminimized", flag(s.START_MINIMIZED)},
                                         {"printerpdf", s.PRINTER_PDF},
                                         {"sumatrapath", s.SUMATRA_PATH},
                                         {"pdfengine", s.PDF_ENGINE},
                                         {"apitoken", s.API_TOKEN},
                                         {"printerdapur", s.PRINTER_DAPUR},
                                         {"widthdapur", num(s.WIDTH_DAPUR)},
                                         {"mode", mode},
                                         {"pinkeluar", s.PIN_KELUAR},
                                         {"autostart", flag(s.AUTO_START)},
                                     });
}

void save_config() {
  // Everything that can fail (a line break in a value, a character outside
  // the code page, a full disk) fails before config.ini is touched.
  std::string bytes;
  try {
    bytes = platform::system_code_page()->from_utf8(config_file_text(CFG.snapshot()));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("config.ini tidak dapat ditulis: ") + e.what());
  }
  const std::filesystem::path target = config_path();
  std::filesystem::path temp = target;
  temp += ".tmp";
  // config.ini holds the API token: only its owner may read it. The new file
  // replaces the old one, so an older, wider mode goes with it.
  platform::write_file(temp, bytes, platform::FileAccess::owner_only);
  platform::replace_file(temp, target);
}

std::string new_api_token() {
  const std::string raw = platform::secure_random_bytes(18);
  QByteArray encoded = QByteArray(raw.data(), static_cast<qsizetype>(raw.size()))
                           .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  return encoded.toStdString();
}

void token_bootstrap(bool write_back) {
  if (!CFG.get(&Settings::API_TOKEN).empty()) return;
  CFG.set(&Settings::API_TOKEN, new_api_token());
  if (!write_back) return;
  try {
    save_config();
  } catch (const std::exception&) {
    // The token then lives in memory for this run only.
  }
}

void token_bootstrap() { token_bootstrap(true); }

}  // namespace kirna::settings
