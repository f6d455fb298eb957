// The input of a renderer's fuzz target: optional config.ini lines, an empty
// line, then the request body. The settings are loaded the way the agent
// loads config.ini, so a renderer sees only settings a user can write.
//
//   [DEFAULT]
//   WidthStruk = 32
//
//   {"toko": "Warung Sari", "items": []}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/code_page.h"
#include "render/render_error.h"
#include "settings/config.h"
#include "support/request_json.h"
#include "text/field.h"

namespace kirna::fuzz {

// config.ini is read in the system's code page, which follows the locale;
// the fuzz targets read it as UTF-8 whatever the environment says.
inline void read_config_files_as_utf8() {
  static const bool done = [] {
    platform::set_system_code_page(platform::code_page_named("UTF-8"));
    return true;
  }();
  (void)done;
}

// Sets CFG from the config part (defaults first, so no input depends on the
// one before) and returns the body part read as JSON.
inline std::optional<nlohmann::json> render_input(std::string_view input) {
  read_config_files_as_utf8();
  settings::CFG.replace(settings::Settings{});
  std::string_view body = input;
  if (const std::size_t blank = input.find("\n\n"); blank != std::string_view::npos) {
    (void)settings::load_config_bytes(input.substr(0, blank + 1), /*read_past_bad_port=*/true);
    body = input.substr(blank + 2);
  }
  // The logo is a file beside the program, not part of the input.
  settings::CFG.set(&settings::Settings::CETAK_LOGO, false);
  return request_json(body);
}

// The bytes a renderer returns, or nothing when it fails with one of its own
// errors; anything else it throws escapes to the fuzzer as a finding.
template <typename Render>
std::optional<std::string> rendered_or_refused(Render&& render) {
  try {
    return render();
  } catch (const text::FieldError&) {
    return std::nullopt;
  } catch (const render::RenderError&) {
    return std::nullopt;
  }
}

}  // namespace kirna::fuzz
