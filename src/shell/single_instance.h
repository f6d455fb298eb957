// One agent per port: before a window is built, an agent already serving
// the configured port is asked to show its window; when it cannot (an older
// version without /tampilkan), the user is told to close it first.
#pragma once

namespace kirna::shell {

// True when another agent serves the PORT setting: it has been asked to show
// its window, or the user has been warned. Any failure answers false, so this
// process starts normally. Needs a QApplication (for the warning box).
bool agent_sudah_jalan();

}  // namespace kirna::shell
