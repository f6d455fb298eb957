// A number counter kept in a small file, shared by every thread and process
// that uses the same file: each call hands out a number no other call has
// had, at a constant cost (one locked read and write of the file, however
// many numbers were handed out before).
//
// The file holds the last number handed out, in decimal. The lock is the
// system's whole-file lock (flock; LockFileEx on Windows), which the system
// drops when a process dies, so a crash never leaves the counter blocked.
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>

namespace kirna::platform {

// Under an exclusive lock on `file` (created when missing): reads the last
// number handed out (0 when the file is new, empty or does not hold a
// number), takes the next one but at least `at_least`, stores it and
// returns it. Throws std::system_error (generic category on every system)
// when the file cannot be opened, locked, read or written.
std::int64_t take_next_number(const std::filesystem::path& file, std::int64_t at_least);

}  // namespace kirna::platform
