// The downloaded note on disk for the time of one print: a new file in the
// system's temporary directory, named "kirna-nota-<yyyymmddHHMMSS><µs>.pdf"
// by the local time it was made, removed when the object goes.
//
// Thread-safety: each request has its own file; the name is taken with an
// exclusive create, so two requests in the same microsecond get two files.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace kirna::pdf {

// "kirna-nota-" + local date and time (14 digits) + microseconds (6 digits)
// + ".pdf".
std::string nama_file_nota(std::chrono::system_clock::time_point when);

class TempNoteFile {
 public:
  // Writes `bytes` to a new file in `dir` (by default the system's temporary
  // directory). A taken name moves on to the next microsecond. Throws
  // std::runtime_error when the file cannot be written.
  explicit TempNoteFile(std::string_view bytes);
  TempNoteFile(std::string_view bytes, const std::filesystem::path& dir);
  // Removes the file; a failure to remove is ignored.
  ~TempNoteFile();
  TempNoteFile(const TempNoteFile&) = delete;
  TempNoteFile& operator=(const TempNoteFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path as UTF-8 text, for the print engines.
  std::string path_text() const;

 private:
  std::filesystem::path path_;
};

}  // namespace kirna::pdf
