// POST /print-pdf (no token, legacy envelope): downloads a PDF note from the
// URL in the body into a temporary file and prints it with the agent's own
// GDI printer, or with SumatraPDF when so configured or when the GDI printer
// fails and SumatraPDF is installed.
//
// Thread-safety: keeps nothing between requests and takes no lock; several
// notes may be downloaded and printed at once, each with its own file.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdf/note_download.h"
#include "pdf/sumatra.h"
#include "platform/process_runner.h"
#include "service/reply.h"
#include "service/service_app.h"

namespace kirna::pdf {

// True unless the PdfEngine setting is exactly "sumatra".
bool pilih_mesin_gdi(const std::string& pdf_engine);
bool pilih_mesin_gdi();

// What the endpoint prints with and its time limits; tests put stand-ins and
// short limits here, the agent uses default_pdf_engines().
struct PdfEngines {
  // cetak_pdf_gdi: file (UTF-8 path), printer, kept settings, document name.
  std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> gdi;
  std::function<platform::ProcessOutcome(const std::filesystem::path&, const std::vector<std::string>&,
                                         std::chrono::milliseconds)>
      run = platform::run_process;
  // The system's default printer (GetDefaultPrinter), for the GDI printer
  // when no printer was chosen.
  std::function<std::string()> default_printer;
  std::vector<std::filesystem::path> sumatra_kandidat;
  std::chrono::milliseconds sumatra_limit = SUMATRA_BATAS_WAKTU;
  DownloadLimits download;
};

// cetak_pdf_gdi, the spooler's default printer, SUMATRA_KANDIDAT and the
// shipped limits.
PdfEngines default_pdf_engines();

service::Reply print_pdf_endpoint(const service::Request& req, const PdfEngines& engines);
// With default_pdf_engines().
service::Reply print_pdf_endpoint(const service::Request& req);

}  // namespace kirna::pdf
