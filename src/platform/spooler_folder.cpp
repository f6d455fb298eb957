#include "platform/spooler_folder.h"

#include "platform/sequence_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace kirna::platform {
namespace fs = std::filesystem;

namespace {

constexpr long kInvalidHandle = 6;
constexpr long kPathNotFound = 3;
constexpr long kWriteFault = 29;
constexpr long kInvalidPrinterName = 1801;
constexpr size_t kMaxNameBytes = 200;

struct FolderHandle {
  std::string printer;
  fs::path printer_dir;
  std::string doc_name;
  fs::path temp_file;  // empty while no document is open
  std::ofstream out;
};

FolderHandle& handle_of(PrinterHandle h, const char* function) {
  if (!h) throw SpoolerError(kInvalidHandle, function, "The handle is invalid.");
  return *static_cast<FolderHandle*>(h.impl);
}

FolderHandle& open_document(PrinterHandle h, const char* function) {
  FolderHandle& p = handle_of(h, function);
  if (p.temp_file.empty()) throw SpoolerError(kInvalidHandle, function, "The handle is invalid.");
  return p;
}

// The Windows code and text for a file-system failure of `function`.
[[noreturn]] void fail_io(const char* function, std::error_code ec) {
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
      ec == std::errc::read_only_file_system) {
    throw SpoolerError(5, function, "Access is denied.");
  }
  if (ec == std::errc::no_space_on_device) {
    throw SpoolerError(112, function, "There is not enough space on the disk.");
  }
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
    throw SpoolerError(kPathNotFound, function, "The system cannot find the path specified.");
  }
  std::string message = "The system cannot write to the specified device.";
  if (ec) message += " (" + ec.message() + ")";
  throw SpoolerError(kWriteFault, function, message);
}

std::error_code last_errno() { return std::error_code(errno, std::generic_category()); }

// A name no other document is using, in this or any other process. Drawn
// fresh for every document: state kept in memory would be shared by a
// forked copy of the process.
std::string unique_temp_name() {
  static std::atomic<unsigned long> counter{0};
  std::random_device rd;
  std::ostringstream s;
  s << "." << std::hex << rd() << rd() << "-" << ++counter << ".part";
  return s.str();
}

// Names are UTF-8 everywhere in the agent; on Windows a path made from a
// plain std::string would read it in the ANSI code page instead.
fs::path from_utf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string to_utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool usable_printer_name(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string::npos;
}

// Read once per printer and process: numbering continues after the files
// already there, also those put there by hand or by an older agent.
long highest_sequence(const fs::path& dir) {
  long highest = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (auto seq = folder_sequence_of(to_utf8(it->path().filename()))) highest = std::max(highest, *seq);
  }
  return highest;
}

std::string sequence_text(std::int64_t sequence) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%06lld", static_cast<long long>(sequence));
  return buffer;
}

void remove_quietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

}  // namespace

std::string folder_document_name(const std::string& doc_name) {
  std::string out;
  out.reserve(doc_name.size());
  for (char c : doc_name) {
    auto u = static_cast<unsigned char>(c);
    bool forbidden = u < 0x20 || u == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    out += forbidden ? '_' : c;
  }
  if (out.size() > kMaxNameBytes) {
    size_t cut = kMaxNameBytes;
    // Do not split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

std::optional<long> folder_sequence_of(const std::string& file_name) {
  if (file_name.size() < 11 || (file_name.compare(file_name.size() - 4, 4, ".prn") != 0 &&
                                file_name.compare(file_name.size() - 4, 4, ".pdf") != 0)) {
    return std::nullopt;
  }
  size_t digits = 0;
  // At most 9 digits, so the number fits a 32-bit long as well.
  while (digits < file_name.size() && digits < 10 && file_name[digits] >= '0' && file_name[digits] <= '9') {
    ++digits;
  }
  if (digits < 6 || digits > 9 || file_name[digits] != '-') return std::nullopt;
  return std::stol(file_name.substr(0, digits));
}

FolderSpooler::FolderSpooler(fs::path folder) : folder_(std::move(folder)) {}

std::vector<std::string> FolderSpooler::enum_printers() {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = to_utf8(it->path().filename());
    std::error_code type_ec;
    if (usable_printer_name(name) && it->is_directory(type_ec)) names.push_back(name);
  }
  if (ec) fail_io("EnumPrinters", ec);
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderSpooler::default_printer() {
  std::ifstream in(folder_ / ".default", std::ios::binary);
  std::string name;
  std::getline(in, name);
  const char* blanks = " \t\r\n";
  size_t first = name.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(blanks) - first + 1);
}

PrinterHandle FolderSpooler::open_printer(const std::string& name) {
  fs::path dir = printer_folder(name);
  auto* handle = new FolderHandle;
  handle->printer = name;
  handle->printer_dir = std::move(dir);
  return PrinterHandle{handle};
}

void FolderSpooler::start_doc(PrinterHandle h, const std::string& doc_name) {
  FolderHandle& p = handle_of(h, "StartDocPrinter");
  if (!p.temp_file.empty()) throw SpoolerError(kInvalidHandle, "StartDocPrinter", "The handle is invalid.");
  fs::path temp = p.printer_dir / unique_temp_name();
  errno = 0;
  p.out.open(temp, std::ios::binary | std::ios::trunc);
  if (!p.out) {
    std::error_code ec = last_errno();
    p.out.clear();
    fail_io("StartDocPrinter", ec);
  }
  p.temp_file = temp;
  p.doc_name = doc_name;
}

void FolderSpooler::start_page(PrinterHandle h) { open_document(h, "StartPagePrinter"); }

void FolderSpooler::write(PrinterHandle h, std::string_view bytes) {
  FolderHandle& p = open_document(h, "WritePrinter");
  errno = 0;
  p.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!p.out) fail_io("WritePrinter", last_errno());
}

void FolderSpooler::end_page(PrinterHandle h) { open_document(h, "EndPagePrinter"); }

void FolderSpooler::end_doc(PrinterHandle h) {
  FolderHandle& p = open_document(h, "EndDocPrinter");
  fs::path temp = std::exchange(p.temp_file, fs::path());
  errno = 0;
  p.out.close();
  if (p.out.fail()) {
    std::error_code ec = last_errno();
    p.out.clear();
    remove_quietly(temp);
    fail_io("EndDocPrinter", ec);
  }
  p.out.clear();

  claim_numbered_name(p.printer, temp, p.doc_name, ".prn", "EndDocPrinter");
}

void FolderSpooler::claim_numbered_name(const std::string& printer, const fs::path& temp,
                                        const std::string& doc_name, const std::string& extension,
                                        const char* function) {
  std::string suffix = "-";
  suffix += folder_document_name(doc_name);
  suffix += extension;
  // A link appears whole and fails when the name is taken (a file put there
  // by hand, or a damaged counter): take the next number then.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::int64_t sequence = 0;
    try {
      sequence = take_sequence(printer);
    } catch (const std::system_error& e) {
      remove_quietly(temp);
      fail_io(function, e.code());
    }
    const fs::path target = folder_ / from_utf8(printer) / from_utf8(sequence_text(sequence) + suffix);
    std::error_code ec;
    fs::create_hard_link(temp, target, ec);
    if (!ec) {
      remove_quietly(temp);
      return;
    }
    if (ec == std::errc::file_exists) continue;
    // A file system without hard links (FAT, some shares): the number is
    // ours alone, so only a file put there by hand can hold the name.
    std::error_code exists_ec;
    if (fs::exists(target, exists_ec)) continue;
    fs::rename(temp, target, ec);
    if (!ec) return;
    remove_quietly(temp);
    fail_io(function, ec);
  }
  remove_quietly(temp);
  fail_io(function, std::make_error_code(std::errc::file_exists));
}

fs::path FolderSpooler::printer_folder(const std::string& name) const {
  std::error_code ec;
  if (!usable_printer_name(name) || !fs::is_directory(folder_ / from_utf8(name), ec)) {
    throw SpoolerError(kInvalidPrinterName, "OpenPrinter", "The printer name is invalid.");
  }
  return folder_ / from_utf8(name);
}

void FolderSpooler::publish_file(const std::string& printer, std::string_view bytes, const std::string& doc_name,
                                 const std::string& extension, const char* function) {
  const fs::path temp = printer_folder(printer) / unique_temp_name();
  errno = 0;
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    std::error_code ec = last_errno();
    out.close();
    remove_quietly(temp);
    fail_io(function, ec);
  }
  claim_numbered_name(printer, temp, doc_name, extension, function);
}

std::int64_t FolderSpooler::take_sequence(const std::string& printer) {
  std::lock_guard lock(mutex_);
  auto [entry, first_document] = last_taken_.try_emplace(printer, 0);
  std::int64_t& last = entry->second;
  if (first_document) last = highest_sequence(folder_ / from_utf8(printer));
  last = take_next_number(folder_ / from_utf8(".sequence-" + printer), last + 1);
  return last;
}

void FolderSpooler::close_printer(PrinterHandle h) {
  if (!h) return;
  std::unique_ptr<FolderHandle> p(static_cast<FolderHandle*>(h.impl));
  // A document never ended is dropped, as a spooler drops an unfinished job.
  if (!p->temp_file.empty()) {
    p->out.close();
    remove_quietly(p->temp_file);
  }
}

}  // namespace kirna::platform
