// Loading config.ini from its bytes into CFG. A load never fails outside its
// outcome; saving what was loaded and loading that again gives the same
// settings (a mode other than erp or resto is saved empty).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "settings/config.h"
#include "support/check.h"
#include "support/render_input.h"

namespace {

namespace settings = kirna::settings;
using settings::ConfigLoad;
using settings::Settings;

// Settings in a form that compares: a NaN rate ("nan" in the file) never
// equals itself.
Settings comparable(Settings s) {
  if (std::isnan(s.PPN_RATE)) s.PPN_RATE = -1234.5;
  return s;
}

// What saving keeps of the settings.
Settings as_saved(Settings s) {
  if (s.MODE != "erp" && s.MODE != "resto") s.MODE.clear();
  return comparable(std::move(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  kirna::fuzz::read_config_files_as_utf8();

  // A reload stops at a bad port; the start reads past it.
  settings::CFG.replace(Settings{});
  const ConfigLoad reload = settings::load_config_bytes(input, false);
  FUZZ_CHECK(reload != ConfigLoad::missing);
  const Settings after_reload = settings::CFG.snapshot();

  settings::CFG.replace(Settings{});
  const ConfigLoad start = settings::load_config_bytes(input, true);
  FUZZ_CHECK(start == reload);
  if (start == ConfigLoad::unreadable) {
    FUZZ_CHECK(settings::CFG.snapshot() == Settings{});
    return 0;
  }
  const Settings loaded = settings::CFG.snapshot();
  if (start == ConfigLoad::loaded) FUZZ_CHECK(comparable(after_reload) == comparable(loaded));
  if (start == ConfigLoad::port_invalid) FUZZ_CHECK(loaded.PORT == Settings{}.PORT);

  const std::string saved = settings::config_file_text(loaded);
  settings::CFG.replace(Settings{});
  FUZZ_CHECK(settings::load_config_bytes(saved, false) == ConfigLoad::loaded);
  FUZZ_CHECK(as_saved(settings::CFG.snapshot()) == as_saved(loaded));
  return 0;
}
