// Whether this run is the installed agent or a development build. Only the
// installed agent registers itself to start with the session: a developer's
// build directory must not end up in the user's autostart.
//
// The install step (`cmake --install`, and any package made from it) puts
// the marker file kInstalledMarker beside the executable; a build tree has
// none.
#pragma once

#include <filesystem>

namespace kirna::shell {

inline constexpr const char* kInstalledMarker = "kirna-agent.installed";

bool installed_run(const std::filesystem::path& program);

}  // namespace kirna::shell
