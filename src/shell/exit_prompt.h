// The confirmation before the agent ends: with an exit PIN, a masked PIN
// dialog (blanks around the entry ignored, letters compared exactly, "PIN
// salah." on a mismatch); without one, a yes/no warning that receipts stop
// printing.
#pragma once

#include <string>

#include <QString>

class QWidget;

namespace kirna::shell {

inline constexpr const char* kExitTitle = "Keluar dari Agent";

// True when the user confirmed; runs modal boxes over `parent`.
bool confirm_exit(QWidget* parent, const std::string& pin);

// The PIN check: `entered` trimmed of blanks at both ends equals `pin`.
bool pin_matches(const QString& entered, const std::string& pin);

}  // namespace kirna::shell
