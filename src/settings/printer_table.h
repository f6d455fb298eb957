// The restaurant printer table: RESTO_PRINTERS, printers.json, alias rules,
// the migration from the single kitchen printer, and the mode of use.
//
// Thread-safety: RESTO_PRINTERS is an immutable list whose handle is swapped
// atomically; request threads take it once (resto_printers()) and read that
// list, so they see the old or the new table, never a mixture.
// load_printers, save_printers and detect_mode run on the GUI thread (or at
// start-up) and are not meant to run concurrently with each other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirna::settings {

struct PrinterRow {
  std::string alias;    // lower-case, 1..32 characters once loaded
  std::string printer;  // the queue name, case kept
  std::int64_t cpl = 48;  // characters per line, 24..64
  bool enabled = true;

  friend bool operator==(const PrinterRow&, const PrinterRow&) = default;
};

using PrinterTable = std::vector<PrinterRow>;
using PrinterTablePtr = std::shared_ptr<const PrinterTable>;

// The current table. Replaced whole by every load and successful save.
extern std::atomic<PrinterTablePtr> RESTO_PRINTERS;
// The current table (never null).
PrinterTablePtr resto_printers();
void set_resto_printers(PrinterTable rows);

// "" or "printers.json tidak terbaca: <error>" after a load that could not
// read the file.
std::string printers_file_error();

inline constexpr const char* ALIAS_RE = "^[a-z0-9][a-z0-9_-]{0,31}$";
inline constexpr const char* ALIAS_KHUSUS[] = {"kasir", "invoice"};

std::filesystem::path printers_path();  // app_dir()/printers.json

// Normalises one row object (other members ignored; a value that is not an
// object counts as an empty one). Never fails.
PrinterRow norm_row(const nlohmann::json& row);
nlohmann::ordered_json to_json(const PrinterRow& row);

// "" when `alias` may be used, else the message of the first failing check
// (pattern, reserved alias, duplicate among `rows` except position `skip`).
std::string alias_error(const std::string& alias, const PrinterTable& rows,
                        std::optional<std::size_t> skip = std::nullopt);

// Reads printers.json into RESTO_PRINTERS (migrating PrinterDapur when the
// file does not exist). Never fails; an unreadable file leaves the settings
// row and sets printers_file_error().
void load_printers();

// Writes the table (normalised, not validated) through printers.json.tmp,
// makes it current, mirrors the first enabled "dapur" row into
// PRINTER_DAPUR / WIDTH_DAPUR and saves config.ini. Throws on failure: a
// failure before the rename leaves table, file and settings unchanged.
void save_printers(const std::vector<nlohmann::json>& rows);
void save_printers(const PrinterTable& rows);

// The rows of a printers.json text (kept rows normalised; rows without a
// printer and rows whose alias is unusable or taken skipped). Throws with a
// short description when the text is not a usable table.
PrinterTable parse_printers_file(const std::string& text);

// The printers.json text of a table: two-space indentation, CR LF, raw UTF-8.
std::string printers_file_text(const PrinterTable& rows);

// Settles MODE when it is neither "erp" nor "resto"; does not save.
void detect_mode();

}  // namespace kirna::settings
