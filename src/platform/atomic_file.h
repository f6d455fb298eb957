// Writing files whole: a new file is written under a temporary name, flushed
// to disk and then moved over the old one in one step, so a reader or a
// crash sees either the old file or the new one, never a mixture.
//
// Both functions throw std::runtime_error ("<path>: <system's reason>") on
// failure.
#pragma once

#include <filesystem>
#include <string_view>

namespace kirna::platform {

// Who may read a file that write_file makes.
enum class FileAccess {
  shared,      // the usual mode for new files (0666 less the umask on POSIX)
  owner_only,  // secrets: 0600 on POSIX, also when the file already existed
};

// Creates or truncates `path`, writes `bytes` and flushes them to the disk.
// On Windows `access` changes nothing: the file inherits the ACL of its
// directory.
void write_file(const std::filesystem::path& path, std::string_view bytes,
                FileAccess access = FileAccess::shared);

// Narrows an existing file to its owner (0600) on POSIX, so a secret written
// by an older version with the usual mode is not left readable by others
// until the next save. Failures (no such file, not the owner) are ignored.
// On Windows nothing changes: the file has the ACL of its directory.
void restrict_to_owner(const std::filesystem::path& path) noexcept;

// Replaces `to` by `from` in one atomic rename that overwrites an existing
// `to` (rename(2); MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH).
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kirna::platform
