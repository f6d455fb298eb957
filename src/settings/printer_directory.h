// The printer directory: every printer a client can address, by alias or
// by queue name, and the resolution of a requested value to one of them.
//
// Thread-safety: both functions only read CFG and the restaurant table
// (taken once per call) and may run on many request threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirna::settings {

struct PrinterEntry {
  std::string id;
  std::string alias;
  std::string name;
  bool enabled = true;
  std::string connection_type;
  std::string connection;
  std::int64_t paper_width_mm = 0;
  std::int64_t chars_per_line = 0;
  // An entry found in the system's printer list rather than the directory:
  // it carries only alias (""), name, enabled and charsPerLine.
  bool from_system_list = false;

  friend bool operator==(const PrinterEntry&, const PrinterEntry&) = default;
};

// The directory, built anew from CFG and the restaurant table: "kasir"
// (when PrinterStruk is set), the restaurant rows in table order (disabled
// ones included), "invoice" (when PrinterInvoice is set).
std::vector<PrinterEntry> alias_printers();

// The entry for a client's printer value (see resolve_printer below) or
// nothing when the printer is not known. An empty value means "kasir".
std::optional<PrinterEntry> resolve_printer(std::string_view wanted);
// The same for a JSON value: text, or an Empty value (null, "", 0, false,
// [] or {}; pass null for an absent member). Any other value throws
// std::invalid_argument.
std::optional<PrinterEntry> resolve_printer(const nlohmann::json& wanted);
// Plain text, without going through JSON.
inline std::optional<PrinterEntry> resolve_printer(const std::string& wanted) {
  return resolve_printer(std::string_view(wanted));
}
inline std::optional<PrinterEntry> resolve_printer(const char* wanted) {
  return resolve_printer(std::string_view(wanted));
}

// Paper width for characters per line: 0 counts as 48; 32 or less is 58 mm
// roll paper, anything larger 80 mm.
std::int64_t cpl_to_mm(std::int64_t cpl);

// The entry as /status lists it: id, alias, name, enabled, connectionType,
// connection, paperWidthMm, charsPerLine; an entry from the system list has
// alias, name, enabled and charsPerLine only.
nlohmann::ordered_json to_json(const PrinterEntry& entry);

}  // namespace kirna::settings
