// Which spooler KIRNA_SPOOLER asks for: "cups", "win32" or "folder:<dir>";
// unset or empty means the platform's own (cups on Linux, win32 on Windows).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kirna::platform {

struct SpoolerChoice {
  enum class Kind { Cups, Win32, Folder };
  Kind kind;
  std::filesystem::path folder;  // for Folder
  std::string warning;           // set when the value could not be honoured
};

// Pure: the choice for a KIRNA_SPOOLER value on this platform. A value that
// names no spooler here gives the platform's own and a warning.
SpoolerChoice choose_spooler(std::string_view value);

}  // namespace kirna::platform
