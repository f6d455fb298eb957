/*
 * Builds the list of addressable printers from CFG and the restaurant table on each call, and
 * resolves a client's printer value against it. The order is alias first, then queue name among
 * enabled entries, then any entry's name, and last the spooler's printer list. The requested value
 * is trimmed and lower-cased once, and each comparison lower-cases the directory side. JSON output
 * takes one of two shapes, depending on whether an entry came from the system list.
 */
#include "settings/printer_directory.h"

#include <stdexcept>

#include "platform/spooler.h"
#include "settings/config.h"
#include "settings/printer_table.h"
#include "text/columns.h"
#include "text/field.h"

namespace kirna::settings {

namespace {

PrinterEntry directory_entry(const std::string& alias, const std::string& name, bool enabled,
                             std::int64_t paper_width_mm, std::int64_t chars_per_line) {
  PrinterEntry e;
  e.id = alias;
  e.alias = alias;
  e.name = name;
  e.enabled = enabled;
  e.connection_type = "WINDOWS";
  // The separator is a middle dot (U+00B7).
  e.connection = "Windows \u00B7 " + name;
  e.paper_width_mm = paper_width_mm;
  e.chars_per_line = chars_per_line;
  return e;
}

// Step 7: the system's own printer list; any failure counts as no match.
std::optional<PrinterEntry> find_in_system_list(const std::string& wanted_lower, std::int64_t width_struk) {
  // Without a spooler there is no system list, and so no match.
  platform::Spooler* spooler = platform::spooler();
  if (!spooler) return std::nullopt;
  std::vector<std::string> names;
  try {
    names = spooler->enum_printers();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (const std::string& name : names) {
    // Names are compared without letter case; the first matching queue wins and keeps its own
    // spelling.
    if (text::to_lower(name) != wanted_lower) continue;
    PrinterEntry e;
    e.name = name;
    e.enabled = true;
    e.chars_per_line = width_struk;
    e.from_system_list = true;
    return e;
  }
  return std::nullopt;
}

std::optional<PrinterEntry> resolve_lowered(const std::string& w) {
  const std::vector<PrinterEntry> directory = alias_printers();
  // An empty value matches only the "kasir" entry, so with PrinterStruk unset it resolves to
  // nothing and the system list is not consulted.
  if (w.empty()) {
    for (const PrinterEntry& e : directory) {
      if (e.alias == "kasir") return e;
    }
    return std::nullopt;
  }
  for (const PrinterEntry& e : directory) {
    // Aliases match whether or not the row is enabled.
    if (text::to_lower(e.alias) == w) return e;
  }
  for (const PrinterEntry& e : directory) {
    // An enabled entry wins a name match over a disabled one that shares the same queue.
    if (e.enabled && text::to_lower(e.name) == w) return e;
  }
  for (const PrinterEntry& e : directory) {
    if (text::to_lower(e.name) == w) return e;
  }
  return find_in_system_list(w, CFG.get(&Settings::WIDTH_STRUK));
}

}  // namespace

std::int64_t cpl_to_mm(std::int64_t cpl) {
  // Example: 0 becomes 48 and gives 80 mm; 32 gives 58 mm; 33 gives 80 mm.
  if (cpl == 0) cpl = 48;
  return cpl <= 32 ? 58 : 80;
}

std::vector<PrinterEntry> alias_printers() {
  const Settings s = CFG.snapshot();
  const PrinterTablePtr table = resto_printers();
  std::vector<PrinterEntry> out;
  // The two extra slots are for the "kasir" and "invoice" entries.
  out.reserve(table->size() + 2);
  if (!s.PRINTER_STRUK.empty()) {
    out.push_back(directory_entry("kasir", s.PRINTER_STRUK, true, cpl_to_mm(s.WIDTH_STRUK), s.WIDTH_STRUK));
  }
  for (const PrinterRow& row : *table) {
    out.push_back(directory_entry(row.alias, row.printer, row.enabled, cpl_to_mm(row.cpl), row.cpl));
  }
  if (!s.PRINTER_INVOICE.empty()) {
    // The invoice printer always reports 210 mm, whatever its width in characters.
    out.push_back(directory_entry("invoice", s.PRINTER_INVOICE, true, 210, s.WIDTH_INVOICE));
  }
  return out;
}

std::optional<PrinterEntry> resolve_printer(std::string_view wanted) {
  return resolve_lowered(text::to_lower(text::trim(wanted)));
}

std::optional<PrinterEntry> resolve_printer(const nlohmann::json& wanted) {
  if (wanted.is_string()) return resolve_printer(std::string_view(wanted.get_ref<const std::string&>()));
  // Null, 0, false and the other Empty values all mean "kasir"; a number such as 5 throws.
  if (text::is_empty(wanted)) return resolve_lowered("");
  throw std::invalid_argument(std::string("printer harus berupa teks, bukan ") + wanted.type_name());
}

nlohmann::ordered_json to_json(const PrinterEntry& e) {
  nlohmann::ordered_json j;
  if (e.from_system_list) {
    j["alias"] = e.alias;
    j["name"] = e.name;
    j["enabled"] = e.enabled;
    j["charsPerLine"] = e.chars_per_line;
    return j;
  }
  j["id"] = e.id;
  j["alias"] = e.alias;
  j["name"] = e.name;
  j["enabled"] = e.enabled;
  j["connectionType"] = e.connection_type;
  j["connection"] = e.connection;
  j["paperWidthMm"] = e.paper_width_mm;
  j["charsPerLine"] = e.chars_per_line;
  return j;
}

}  // namespace kirna::settings
