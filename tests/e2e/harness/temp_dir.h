// A private temporary directory, removed with everything in it on
// destruction. Not thread-safe; one owner.
#pragma once

#include <filesystem>
#include <string>

namespace kirna::e2e {

class TempDir {
 public:
  // Creates <system temp>/<prefix>XXXXXX; throws std::runtime_error on failure.
  explicit TempDir(const std::string& prefix = "kirna-e2e-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `content` to `file`, replacing it; throws std::runtime_error on failure.
void write_file(const std::filesystem::path& file, const std::string& content);
// The whole file, or throws std::runtime_error.
std::string read_file(const std::filesystem::path& file);

}  // namespace kirna::e2e
