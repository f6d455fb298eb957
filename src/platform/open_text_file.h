// Opening a text file in the desktop's editor for the user to change by
// hand: Notepad on Windows, the desktop's handler for the file (xdg-open)
// elsewhere. The editor is started and left running; nothing waits for it,
// and the path reaches it as one argument, never through a shell.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace kirna::platform {

// Why the editor could not be started (the failure text of the system call).
class OpenTextFileError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Starts the editor on `path` when that file exists and answers true; a
// missing file starts nothing and answers false. Throws OpenTextFileError
// when the editor program cannot be started.
bool open_text_file(const std::filesystem::path& path);

}  // namespace kirna::platform
