// printers.json text. A parse gives a table or fails with a parse error or
// its own description, never another error. Every kept row has a usable,
// unique alias, a trimmed printer name and a width in range; writing the
// table and reading it back gives the same rows.
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "settings/printer_table.h"
#include "support/check.h"
#include "text/columns.h"

namespace settings = kirna::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  settings::PrinterTable rows;
  try {
    rows = settings::parse_printers_file(input);
  } catch (const nlohmann::json::parse_error&) {
    return 0;
  } catch (const nlohmann::json::out_of_range& e) {
    // A number beyond a double is refused by the reader as out of range.
    FUZZ_CHECK(e.id == 406);
    return 0;
  } catch (const std::runtime_error&) {
    return 0;
  }

  std::set<std::string> aliases;
  for (const settings::PrinterRow& row : rows) {
    FUZZ_CHECK(settings::alias_error(row.alias, {}).empty());
    FUZZ_CHECK(aliases.insert(row.alias).second);
    FUZZ_CHECK(!row.printer.empty() && kirna::text::trim(row.printer) == row.printer);
    FUZZ_CHECK(row.cpl >= 24 && row.cpl <= 64);
  }
  FUZZ_CHECK(settings::parse_printers_file(settings::printers_file_text(rows)) == rows);
  return 0;
}
