// The config.ini dialect on any text. Every key read is lower-case,
// non-empty and trimmed, every value trimmed, neither holds a line break;
// writing what was read and reading it again gives the same settings.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_file.h"
#include "support/check.h"
#include "text/columns.h"

namespace {

namespace settings = kirna::settings;
namespace text = kirna::text;

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::map<std::string, std::string> read = settings::read_ini_section(input, "DEFAULT");

  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [key, value] : read) {
    FUZZ_CHECK(!key.empty());
    FUZZ_CHECK(text::trim(key) == key && text::trim(value) == value);
    FUZZ_CHECK(text::to_lower(key) == key);
    FUZZ_CHECK(key.find_first_of("=:") == std::string::npos);
    FUZZ_CHECK(!has_line_break(key) && !has_line_break(value));
    FUZZ_CHECK(key.front() != '#' && key.front() != ';');
    entries.emplace_back(key, value);
  }

  const std::string written = settings::write_ini_section("DEFAULT", entries);
  FUZZ_CHECK(settings::read_ini_section(written, "DEFAULT") == read);
  // Another section's name never reads this one.
  FUZZ_CHECK(settings::read_ini_section(written, "default").empty());
  return 0;
}
