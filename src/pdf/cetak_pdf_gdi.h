// `cetak_pdf_gdi`: prints every page of a PDF file on a printer as one
// document, each axis of every page scaled by the printer's own resolution on
// that axis (the page keeps its physical size on a 240 x 144 dpi dot-matrix
// driver as on a 600 dpi laser). The pages are rasterised here (Qt PDF,
// Lanczos-3) and drawn through platform::PrintDocument: GDI on Windows, one
// PDF job on a CUPS queue, a PDF file for the folder spooler.
//
// Thread-safety: keeps no state between calls; several may run at once (the
// PDFium part serialises itself, see pdf_document.h).
#pragma once

#include <string>

namespace kirna::pdf {

inline constexpr const char* kNamaDokumenPdf = "Kirna Invoice";

// Throws with a readable text on any failure (printer, PDF, device); a
// failure before the document starts leaves no job, one while drawing aborts
// the document.
void cetak_pdf_gdi(const std::string& path_pdf, const std::string& nama_printer,
                   const std::string& print_settings = "", const std::string& nama_dokumen = kNamaDokumenPdf);

}  // namespace kirna::pdf
