// Building a Windows command line from an argument list. Windows hands a
// program one string; the program's C runtime (CommandLineToArgvW and the
// MSVC/mingw startup code) splits it again, so every argument is quoted by
// those rules to come back exactly as given: blanks, tabs, double quotes,
// backslashes before a quote or at the end, and empty arguments.
// Plain string work, no system call: it builds on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kirna::platform {

// One argument (not the program name), quoted only when it needs to be.
std::wstring quote_windows_argument(std::wstring_view argument);

// The program name first, then each argument, separated by one blank. The
// program name is split by a simpler rule (a quote only opens and closes, no
// escapes), so it is quoted whole when it holds a blank or is empty; a
// Windows path cannot hold a double quote.
std::wstring windows_command_line(std::wstring_view program, const std::vector<std::wstring>& args);

}  // namespace kirna::platform
