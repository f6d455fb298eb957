/*
 * Writes a downloaded note to a file named after the current time. create_new_file claims each
 * name, and a taken name moves the time on by one microsecond, for up to 1000 attempts. The
 * destructor removes the file.
 */
#include "pdf/temp_note_file.h"

#include <cstdio>
#include <system_error>

#include <QDateTime>

#include "platform/new_file.h"

namespace kirna::pdf {

namespace {
// Enough to step past every file a burst of requests could have made in the
// same moment; reaching it means the directory is not usable.
constexpr int kNameAttempts = 1000;
}  // namespace

std::string nama_file_nota(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Whole milliseconds give the local date and time to the second; the remainder of the
  // microseconds within the second gives six more digits, so a count ending in 123,456 adds
  // "123456".
  const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
  const long long whole_ms = micros / 1000;
  const long long micro_of_second = micros % 1'000'000;
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(whole_ms);
  char digits[8];
  // Eight bytes hold six digits and the terminator; %06lld zero-pads, turning 42 into "000042".
  std::snprintf(digits, sizeof digits, "%06lld", micro_of_second);
  return "kirna-nota-" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + digits + ".pdf";
}

TempNoteFile::TempNoteFile(std::string_view bytes) : TempNoteFile(bytes, std::filesystem::temp_directory_path()) {}

TempNoteFile::TempNoteFile(std::string_view bytes, const std::filesystem::path& dir) {
  auto when = std::chrono::system_clock::now();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path candidate = dir / nama_file_nota(when);
    if (platform::create_new_file(candidate, bytes)) {
      path_ = std::move(candidate);
      return;
    }
    // Advancing the time changes the name, so the next attempt asks for a different file.
    when += std::chrono::microseconds(1);
  }
  // Reached only after every one of the kNameAttempts names was refused.
  throw std::runtime_error("Tidak ada nama berkas sementara yang bebas di " + dir.string());
}

TempNoteFile::~TempNoteFile() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove(path_, ignored);
}

std::string TempNoteFile::path_text() const {
  // u8string yields the path's UTF-8 bytes whatever the platform's native encoding.
  const std::u8string utf8 = path_.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace kirna::pdf
