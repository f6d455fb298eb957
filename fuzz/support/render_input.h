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
#include <string_view>

#include <nlohmann/json.hpp>

#include "settings/config.h"
#include "support/request_json.h"

namespace kirna::fuzz {

// Sets CFG from the config part (defaults first, so no input depends on the
// one before) and returns the body part read as JSON.
inline std::optional<nlohmann::json> render_input(std::string_view input) {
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

}  // namespace kirna::fuzz
