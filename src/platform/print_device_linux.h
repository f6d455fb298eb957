// The Linux print devices behind open_print_document: a CUPS queue, or a
// printer of the folder spooler. Both collect the document as one PDF.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/print_device.h"
#include "platform/print_medium.h"

namespace kirna::platform {

class FolderSpooler;

// The medium a job with `options` is printed on, from the queue's default
// medium `queue`: a known paper code replaces the sheet's size (the queue's
// margins stay), landscape turns it.
MediumLayout job_medium(const MediumSize& queue, const PrintJobOptions& options);

// The CUPS queue `printer`, each scheduler step limited to `limit`.
std::unique_ptr<PrintDocument> open_cups_print_document(const std::string& printer, const PrintJobOptions& options,
                                                        std::chrono::milliseconds limit);

// A printer of `spooler`, which must outlive the document.
std::unique_ptr<PrintDocument> open_folder_print_document(FolderSpooler& spooler, const std::string& printer,
                                                          const PrintJobOptions& options);

}  // namespace kirna::platform
