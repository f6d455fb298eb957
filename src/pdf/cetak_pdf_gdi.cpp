#include "pdf/cetak_pdf_gdi.h"

#include <memory>

#include <QImage>

#include "pdf/page_geometry.h"
#include "pdf/page_raster.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_options.h"
#include "platform/print_device.h"

namespace kirna::pdf {

namespace {

platform::PrintJobOptions job_options(const PdfOptions& options) {
  platform::PrintJobOptions job;
  if (options.orientasi) job.orientation = *options.orientasi == Orientasi::landscape ? 2 : 1;  // DMORIENT_*
  if (options.kertas) {
    if (const auto code = kode_kertas(*options.kertas)) job.paper_size = *code;
  }
  return job;
}

DeviceMeasurements device_measurements(const platform::PrintMeasurements& m) {
  return {m.dpi_x, m.dpi_y, m.printable_width, m.printable_height, m.offset_x, m.offset_y};
}

// `_cetak_halaman`: every page in order, one printed page each; a page
// without content is a page all the same.
void cetak_halaman(const PdfDocument& document, platform::PrintDocument& device, const DeviceMeasurements& measured,
                   Skala skala) {
  for (int page = 0; page < document.page_count(); ++page) {
    const PageSize size = document.page_size(page);
    const PagePlan plan = plan_page(size.width, size.height, measured, skala);
    const QImage bitmap =
        rasterise_page(document, page, plan.bitmap.width, plan.bitmap.height, plan.scale);
    const std::optional<int> bottom = content_bottom(bitmap);
    device.start_page();
    if (bottom) {
      const QImage content = crop_to_content(bitmap, *bottom);
      const platform::GreyImage image{content.constBits(), content.width(), content.height(),
                                      static_cast<int>(content.bytesPerLine())};
      device.draw_grey(image, plan.box.x, plan.box.y, plan.box.width,
                       destination_height(*bottom, plan.box, plan.bitmap));
    }
    device.end_page();
  }
}

}  // namespace

void cetak_pdf_gdi(const std::string& path_pdf, const std::string& nama_printer, const std::string& print_settings,
                   const std::string& nama_dokumen) {
  const PdfOptions options = baca_pengaturan(print_settings);
  // The device first: an unknown printer fails before the PDF is read and
  // before any job exists. Both are released on every path by their owners.
  std::unique_ptr<platform::PrintDocument> device = platform::open_print_document(nama_printer, job_options(options));
  const PdfDocument document(path_pdf);
  const DeviceMeasurements measured = device_measurements(device->measurements());

  device->start_doc(nama_dokumen);
  try {
    cetak_halaman(document, *device, measured, options.skala);
  } catch (...) {
    try {
      device->abort_doc();
    } catch (...) {
      // The failure that stopped the drawing is the one to report.
    }
    throw;
  }
  device->end_doc();
}

}  // namespace kirna::pdf
