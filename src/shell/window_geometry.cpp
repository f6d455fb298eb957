/*
 * Clamps the main window's height between 600 and 860 pixels.
 */
#include "shell/window_geometry.h"

#include <algorithm>

namespace kirna::shell {

int window_height(int screen_height) { return std::min(860, std::max(600, screen_height - 90)); }

}  // namespace kirna::shell
