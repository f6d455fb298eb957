// The main window's size for the screen it opens on.
#pragma once

namespace kirna::shell {

inline constexpr int kWindowWidth = 900;

// min(860, max(600, screen height - 90)): the whole window fits on screens of
// 690 pixels and more, and it never gets shorter than 600.
int window_height(int screen_height);

}  // namespace kirna::shell
