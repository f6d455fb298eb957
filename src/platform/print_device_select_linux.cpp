// open_print_document on Linux: the device of the spooler KIRNA_SPOOLER
// chose, so PDFs go where RAW documents go.
#include "platform/print_device.h"
#include "platform/print_device_linux.h"
#include "platform/spooler.h"
#include "platform/spooler_cups.h"
#include "platform/spooler_folder.h"

namespace kirna::platform {

MediumLayout job_medium(const MediumSize& queue, const PrintJobOptions& options) {
  MediumSize medium = queue;
  // A paper code replaces only the sheet's size. For example, code 1 on an A4 queue gives 21590 ×
  // 27940, and the queue's resolution and margins stay. An unknown code keeps the queue's sheet.
  if (options.paper_size) {
    if (auto paper = ipp_paper(*options.paper_size)) {
      medium.width = paper->width;
      medium.height = paper->height;
    }
  }
  // Only orientation 2 turns the sheet; 1 or no orientation stays portrait.
  return medium_layout(medium, options.orientation == 2);
}

std::unique_ptr<PrintDocument> open_print_document(const std::string& printer, const PrintJobOptions& options) {
  Spooler* chosen = spooler();
  if (auto* folder = dynamic_cast<FolderSpooler*>(chosen)) return open_folder_print_document(*folder, printer, options);
  auto* cups = dynamic_cast<CupsSpooler*>(chosen);
  // A CUPS spooler lends its own step limit; any other spooler falls back to kCupsTimeLimit.
  return open_cups_print_document(printer, options, cups != nullptr ? cups->time_limit() : kCupsTimeLimit);
}

}  // namespace kirna::platform
