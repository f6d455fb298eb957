// The shipped engines of the PDF note endpoint, apart from the endpoint so
// that its tests link without the GDI printer.
#include "pdf/cetak_pdf_gdi.h"
#include "pdf/print_pdf_endpoint.h"
#include "platform/spooler.h"

namespace kirna::pdf {

PdfEngines default_pdf_engines() {
  PdfEngines engines;
  engines.gdi = [](const std::string& file, const std::string& printer, const std::string& settings,
                   const std::string& document) { cetak_pdf_gdi(file, printer, settings, document); };
  engines.default_printer = [] {
    platform::Spooler* spooler = platform::spooler();
    return spooler != nullptr ? spooler->default_printer() : std::string();
  };
  engines.sumatra_kandidat = SUMATRA_KANDIDAT();
  return engines;
}

service::Reply print_pdf_endpoint(const service::Request& req) {
  static const PdfEngines engines = default_pdf_engines();
  return print_pdf_endpoint(req, engines);
}

}  // namespace kirna::pdf
