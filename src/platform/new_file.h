// Creating a file that must not exist yet (O_EXCL / CREATE_NEW), so two
// writers that pick the same name can never share one file.
#pragma once

#include <filesystem>
#include <string_view>

namespace kirna::platform {

// Creates `path` only when nothing of that name exists, readable by its owner
// only on POSIX (0600), and writes `bytes` to it. Returns false, touching
// nothing, when the name is taken. Throws std::runtime_error ("<path>:
// <system's reason>") on any other failure, after removing a file it created
// but could not write whole.
bool create_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kirna::platform
