/*
 * Asks Windows for the program's path, doubling a wide buffer that starts at MAX_PATH until the
 * name fits.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/app_paths.h"

namespace kirna::platform {

std::filesystem::path running_program_path() {
  // Long paths may exceed MAX_PATH: grow until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) throw std::runtime_error("GetModuleFileNameW failed: " + std::to_string(GetLastError()));
    // A result equal to the buffer size means the name was cut off; a smaller one is the full
    // length without the terminator.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    // Sizes run 260, 520, … 16640, 33280; a name still cut off at 33280 throws.
    if (buffer.size() >= 32768) throw std::runtime_error("GetModuleFileNameW: path too long");
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kirna::platform
