// Where the running program lives. The application directory (config.ini,
// printers.json, the logo) is the directory of this file.
#pragma once

#include <filesystem>

namespace kirna::platform {

// The absolute path of the running program file (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows). Throws std::runtime_error when the system
// cannot tell.
std::filesystem::path running_program_path();

}  // namespace kirna::platform
