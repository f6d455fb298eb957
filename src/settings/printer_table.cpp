/*
 * Keeps the restaurant printer table as an immutable snapshot behind an atomic shared pointer, so
 * each reader takes one consistent table. load_printers fills it from printers.json; when that
 * file is absent, it builds the table from the single PrinterDapur setting and writes that out as
 * the first printers.json. Saving normalizes the rows, replaces the file through a temporary,
 * publishes the new table, and then copies the enabled "dapur" row back into CFG and config.ini. A
 * read failure is kept as text for printers_file_error.
 */
#include "settings/printer_table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "settings/config.h"
#include "text/columns.h"
#include "text/field.h"
#include "text/json_reader.h"

namespace kirna::settings {

using Json = nlohmann::json;

// Starts as an empty table rather than null.
std::atomic<PrinterTablePtr> RESTO_PRINTERS{std::make_shared<const PrinterTable>()};

namespace {

constexpr std::int64_t kCplMin = 24;
constexpr std::int64_t kCplMax = 64;
constexpr std::int64_t kCplDefault = 48;

std::mutex g_error_mutex;
std::string g_file_error;

void set_file_error(std::string text) {
  std::lock_guard lock(g_error_mutex);
  g_file_error = std::move(text);
}

// An empty value gives "", anything else its field text.
std::string member_text(const Json& row, const char* key) {
  const Json* v = text::member(row, key);
  // Null and the other Empty values give "", so a row with "printer": 0 counts as having no
  // printer.
  if (!v || text::is_empty(*v)) return {};
  return text::field_text(*v);
}

std::int64_t read_cpl(const Json* v) {
  // Example: cpl 100 gives 64 and 10 gives 24; a missing or Empty cpl gives 48, and so does a
  // value that is not a whole number.
  if (!v || text::is_empty(*v)) return kCplDefault;
  try {
    // Numbers too large for 64 bits still have a side to clamp to.
    return std::clamp(text::whole_number_saturated(*v), kCplMin, kCplMax);
  } catch (const text::FieldError&) {
    return kCplDefault;
  }
}

// The old single kitchen printer as a row, when PrinterDapur is set.
PrinterTable settings_row_table() {
  const std::string printer = CFG.get(&Settings::PRINTER_DAPUR);
  if (printer.empty()) return {};
  // The row goes through norm_row like a file row, so WidthDapur is clamped to the same 24 to 64
  // range.
  PrinterRow row = norm_row(Json{{"alias", "dapur"}, {"printer", printer}, {"cpl", CFG.get(&Settings::WIDTH_DAPUR)}});
  // A PrinterDapur made only of blanks trims to empty and yields no row.
  if (row.printer.empty()) return {};
  return {row};
}

std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("berkas tidak dapat dibuka");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("berkas tidak dapat dibaca");
  return bytes;
}

}  // namespace

// Rows of a printers.json text by the accepted form. Throws with a short
// description when the text is not a usable table.
PrinterTable parse_printers_file(const std::string& bytes) {
  // The JSON reader would skip a byte-order mark; the file format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) throw std::runtime_error("berkas diawali BOM UTF-8");
  std::string reason;
  std::optional<Json> parsed = text::read_json(bytes, &reason);
  if (!parsed) throw std::runtime_error(reason);
  const Json& doc = *parsed;
  const Json* taken = &doc;
  // An object without "printers" reads as an empty list.
  Json absent = Json::array();
  if (doc.is_object()) {
    taken = text::member(doc, "printers");
    if (!taken) taken = &absent;
  }
  if (taken->is_null() || taken->is_number() || taken->is_boolean()) {
    throw std::runtime_error(std::string("isi printers bukan daftar (") + taken->type_name() + ")");
  }
  PrinterTable kept;
  if (!taken->is_array()) return kept;  // a text or an object yields no rows
  for (const Json& element : *taken) {
    PrinterRow row = norm_row(element);
    // Each row is checked only against rows already kept, so when two rows share an alias the
    // first one stays. Rows with no printer, an invalid alias or a reserved alias are dropped
    // without an error.
    if (row.printer.empty() || !alias_error(row.alias, kept).empty()) continue;
    kept.push_back(std::move(row));
  }
  return kept;
}

PrinterTablePtr resto_printers() {
  PrinterTablePtr table = RESTO_PRINTERS.load();
  // A null pointer gives an empty table, so callers can dereference the result.
  return table ? table : std::make_shared<const PrinterTable>();
}

void set_resto_printers(PrinterTable rows) {
  RESTO_PRINTERS.store(std::make_shared<const PrinterTable>(std::move(rows)));
}

std::string printers_file_error() {
  std::lock_guard lock(g_error_mutex);
  return g_file_error;
}

std::filesystem::path printers_path() { return app_dir() / "printers.json"; }

PrinterRow norm_row(const Json& row) {
  static const Json kEmpty = Json::object();
  // A row that is not an object is read as an empty object: alias "", printer "", cpl 48, enabled.
  const Json& r = row.is_object() ? row : kEmpty;
  PrinterRow out;
  out.alias = text::to_lower(text::trim(member_text(r, "alias")));
  out.printer = text::trim(member_text(r, "printer"));
  out.cpl = read_cpl(text::member(r, "cpl"));
  const Json* enabled = text::member(r, "enabled");
  // An absent "enabled" means enabled; a present one is judged by text::truth.
  out.enabled = enabled ? text::truth(*enabled) : true;
  return out;
}

nlohmann::ordered_json to_json(const PrinterRow& row) {
  nlohmann::ordered_json j;
  j["alias"] = row.alias;
  j["printer"] = row.printer;
  j["cpl"] = row.cpl;
  j["enabled"] = row.enabled;
  return j;
}

std::string alias_error(const std::string& alias, const PrinterTable& rows, std::optional<std::size_t> skip) {
  static const std::regex pattern(ALIAS_RE);
  if (!std::regex_match(alias, pattern)) {
    return "Alias hanya huruf kecil, angka, - dan _ (maks 32), diawali huruf/angka. Contoh: dapur, bar, pesanan";
  }
  // These two aliases are reserved for the directory entries built from PrinterStruk and
  // PrinterInvoice.
  if (alias == "kasir") return "Alias \"kasir\" sudah dipakai kolom Printer Struk di atas.";
  if (alias == "invoice") return "Alias \"invoice\" sudah dipakai kolom Printer Invoice di atas.";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // skip names the row being edited, so that row does not clash with its own alias.
    if (skip && *skip == i) continue;
    if (rows[i].alias == alias) return "Alias \"" + alias + "\" sudah ada di daftar.";
  }
  return "";
}

void load_printers() {
  // The error is cleared first, so a successful load leaves no stale message.
  set_file_error("");
  const std::filesystem::path path = printers_path();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    PrinterTable migrated = settings_row_table();
    set_resto_printers(migrated);
    if (!migrated.empty()) {
      try {
        // Saving also sets PrinterDapur from this row and writes config.ini.
        save_printers(migrated);
      } catch (const std::exception&) {
        // The row stays in memory; the next save writes the file.
      }
    }
    return;
  }
  try {
    set_resto_printers(parse_printers_file(read_whole_file(path)));
  } catch (const std::exception& e) {
    set_file_error(std::string("printers.json tidak terbaca: ") + e.what());
    // On a bad file the table falls back to the PrinterDapur row, and the file itself is left as
    // it is.
    set_resto_printers(settings_row_table());
  }
}

std::string printers_file_text(const PrinterTable& rows) {
  nlohmann::ordered_json doc;
  doc["version"] = 1;
  doc["printers"] = nlohmann::ordered_json::array();
  for (const PrinterRow& row : rows) doc["printers"].push_back(to_json(row));
  const std::string lf = doc.dump(2);
  std::string out;
  // The extra eighth is room for the added CR characters.
  out.reserve(lf.size() + lf.size() / 8);
  for (char c : lf) {
    // The JSON writer escapes line breaks inside strings, so every raw LF here is a line end, and
    // each one becomes CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void save_printers(const std::vector<Json>& rows) {
  PrinterTable table;
  table.reserve(rows.size());
  // Rows pass through norm_row, so the file, the in-memory table and CFG all hold normalized
  // values.
  for (const Json& row : rows) table.push_back(norm_row(row));

  const std::filesystem::path target = printers_path();
  std::filesystem::path temp = target;
  temp += ".tmp";
  // The file is written before the table is published, so if writing throws, the in-memory table
  // and CFG stay as they were.
  platform::write_file(temp, printers_file_text(table));
  platform::replace_file(temp, target);

  set_resto_printers(table);
  set_file_error("");

  auto dapur = std::find_if(table.begin(), table.end(),
                            [](const PrinterRow& r) { return r.alias == "dapur" && r.enabled; });
  if (dapur != table.end()) {
    CFG.set(&Settings::PRINTER_DAPUR, dapur->printer);
    CFG.set(&Settings::WIDTH_DAPUR, dapur->cpl);
  } else {
    // Without an enabled "dapur" row PrinterDapur is cleared, while WidthDapur keeps its value.
    CFG.set(&Settings::PRINTER_DAPUR, std::string());
  }
  save_config();
}

void save_printers(const PrinterTable& rows) {
  std::vector<Json> objects;
  objects.reserve(rows.size());
  for (const PrinterRow& row : rows) {
    objects.push_back(Json{{"alias", row.alias}, {"printer", row.printer}, {"cpl", row.cpl}, {"enabled", row.enabled}});
  }
  save_printers(objects);
}

void detect_mode() {
  const std::string mode = CFG.get(&Settings::MODE);
  // An explicit "erp" or "resto" is kept; any other mode is chosen by whether the restaurant table
  // has rows.
  if (mode == "erp" || mode == "resto") return;
  CFG.set(&Settings::MODE, std::string(resto_printers()->empty() ? "erp" : "resto"));
}

}  // namespace kirna::settings
