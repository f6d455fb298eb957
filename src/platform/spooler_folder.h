// A spooler made of a folder, for demos and tests: each subdirectory of the
// folder is a printer (listed in name order) and the default printer is the
// name written in <folder>/.default. A RAW document is written under a
// temporary name starting with a dot and, when it ends, appears whole as
// <folder>/<printer>/<6-digit sequence>-<document name>.prn, the characters
// / \ : * ? " < > | and control characters of the name replaced by _.
// Numbering continues after the files already there.
//
// Numbers come from a counter per printer, <folder>/.sequence-<printer>,
// shared with every other process printing to the same folder (a locked
// read and write of that small file, see platform/sequence_file.h): a number
// is never given twice, whatever the documents' names, and a document costs
// the same however many the folder holds. The folder is read once per
// printer and process, so that numbering continues after files put there by
// hand. The name is then claimed with a hard link, which fails when the name
// exists: nothing is ever overwritten.
//
// std::filesystem and platform/sequence_file, so it builds on every
// platform. Handles may be used from any thread, one thread per handle at a
// time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/spooler.h"

namespace kirna::platform {

class FolderSpooler : public Spooler {
 public:
  explicit FolderSpooler(std::filesystem::path folder);

  std::vector<std::string> enum_printers() override;
  std::string default_printer() override;
  PrinterHandle open_printer(const std::string& name) override;
  void start_doc(PrinterHandle h, const std::string& doc_name) override;
  void start_page(PrinterHandle h) override;
  void write(PrinterHandle h, std::string_view bytes) override;
  void end_page(PrinterHandle h) override;
  void end_doc(PrinterHandle h) override;
  void close_printer(PrinterHandle h) override;

  const std::filesystem::path& folder() const { return folder_; }

  // The folder of printer `name`; throws SpoolerError 1801 ('OpenPrinter')
  // when the folder has no such printer.
  std::filesystem::path printer_folder(const std::string& name) const;

  // Writes `bytes` as one finished document of `printer` named
  // <sequence>-<document name><extension>, numbered like RAW documents and
  // appearing whole. Throws SpoolerError as `function`; nothing is left
  // behind on failure.
  void publish_file(const std::string& printer, std::string_view bytes, const std::string& doc_name,
                    const std::string& extension, const char* function);

 private:
  // Gives the finished file `temp` of `printer` the next numbered name;
  // removes `temp` when that fails.
  void claim_numbered_name(const std::string& printer, const std::filesystem::path& temp,
                           const std::string& doc_name, const std::string& extension, const char* function);

  // The next number for a document of `printer`.
  std::int64_t take_sequence(const std::string& printer);

  std::filesystem::path folder_;
  std::mutex mutex_;
  // Per printer whose folder this process has read: the last number it
  // took, so a damaged counter file cannot send numbering backwards.
  std::map<std::string, std::int64_t> last_taken_;
};

// The document name as it stands in a file name: the characters that
// Windows forbids in file names become "_", and the result is cut to at most
// 200 bytes at a character boundary.
std::string folder_document_name(const std::string& doc_name);

// The sequence number of a finished document's file name ("000042-x.prn" or
// "000042-x.pdf" → 42), or nullopt for any other name.
std::optional<long> folder_sequence_of(const std::string& file_name);

}  // namespace kirna::platform
