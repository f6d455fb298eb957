// One A4 invoice page as a printer bitmap: render + grey + resample + trim,
// for a 300 x 300 dpi printer and a 240 x 144 dpi dot-matrix driver, and each
// stage on its own to show where the time goes. The invoice PDF is drawn
// here with QPdfWriter (text needs a QGuiApplication: offscreen).
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "pdf/grey_on_white.h"
#include "pdf/page_raster.h"
#include "pdf/pdf_document.h"
#include "render/lanczos.h"

namespace {

using kirna::pdf::PdfDocument;

// Coordinates are in points, because the writer's resolution is set to 72 and the A4 page is 595 x
// 842 points. The 30 rows sit 16 points apart from y = 120, so the table ends at 120 + 30 * 16 =
// 600. The lowest drawing is the box ending at 600 + 140 = 740, which leaves about 100 points of
// blank page for the trim stage to cut.
void draw_invoice(QPainter& p) {
  p.setFont(QFont("DejaVu Sans", 16, QFont::Bold));
  p.drawText(QPointF(40, 60), "TOKO KIRNA JAYA");
  p.setFont(QFont("DejaVu Sans", 9));
  p.drawText(QPointF(40, 78), "Jl. Merdeka No. 17, Bandung - Telp. 022-1234567");
  p.drawText(QPointF(400, 60), "FAKTUR  INV-2026-000123");
  p.drawText(QPointF(400, 78), "Tanggal 15/12/2026   Kasir Siti");
  p.drawLine(QPointF(40, 95), QPointF(555, 95));
  const double top = 120;
  for (int i = 0; i < 30; ++i) {
    const double y = top + i * 16;
    // Each shaded band starts 11 points above the baseline and is 16 points tall, matching the row
    // pitch. Every even row is shaded, giving the grey stage mid-tone pixels, not just black text
    // on white.
    if (i % 2 == 0) p.fillRect(QRectF(40, y - 11, 515, 16), QColor(235, 235, 235));
    p.drawText(QPointF(44, y), QString::number(i + 1));
    p.drawText(QPointF(70, y), QString("Produk nomor %1 ukuran sedang").arg(i + 1));
    p.drawText(QPointF(330, y), QString::number(1 + i % 4));
    p.drawText(QPointF(380, y), QString("Rp %1").arg(12500 + 1000 * i));
    p.drawText(QPointF(480, y), QString("Rp %1").arg((1 + i % 4) * (12500 + 1000 * i)));
  }
  const double end = top + 30 * 16;
  p.drawLine(QPointF(40, end), QPointF(555, end));
  p.setFont(QFont("DejaVu Sans", 11, QFont::Bold));
  p.drawText(QPointF(380, end + 24), "TOTAL  Rp 1.234.500");
  p.setFont(QFont("DejaVu Sans", 8));
  p.drawText(QPointF(40, end + 60), "Barang yang sudah dibeli tidak dapat ditukar atau dikembalikan.");
  p.drawRect(QRectF(40, end + 80, 150, 60));
  p.drawText(QPointF(50, end + 130), "Hormat kami,");
}

// The invoice PDF, written once per process.
const std::string& invoice_pdf() {
  // The lambda runs once, on the first call, because it initialises a function-local static; later
  // calls return the same path.
  static const std::string path = [] {
    // The platform has to be chosen before the QGuiApplication is constructed, so text can be
    // drawn on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QGuiApplication requires them to stay valid for as long as
    // it exists.
    static int argc = 1;
    static char name[] = "pdf_page_bench";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: destroying it at exit upsets Qt's thread storage.
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
    // The directory is static so it and the PDF inside it outlive the lambda; QTemporaryDir
    // deletes its contents when destroyed.
    static QTemporaryDir dir;
    const QString file = dir.filePath("invoice.pdf");
    QPdfWriter writer(file);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    draw_invoice(painter);
    painter.end();
    // Setting KIRNA_BENCH_KEEP_PDF to a path copies the generated invoice there for inspection.
    if (const char* keep = std::getenv("KIRNA_BENCH_KEEP_PDF")) QFile::copy(file, keep);
    return file.toStdString();
  }();
  return path;
}

// gx and gy hold the printer bitmap's width and height in pixels, and scale holds the pixels per
// point the page is rendered at, as a4_at computes them.
struct Bitmap {
  int gx;
  int gy;
  double scale;
};

// An A4 page at its own size (the "noscale" box) on a printer of dx x dy dpi.
Bitmap a4_at(double dx, double dy) {
  const double w = 595, h = 842;
  // At 300 x 300 dpi, gx = 595 / 72 * 300 = 2479.2, which rounds to 2479, and gy = 3508.3, which
  // rounds to 3508. At 240 x 144 dpi the bitmap is 1983 x 1684.
  const int gx = static_cast<int>(std::nearbyint(w / 72 * dx));
  const int gy = static_cast<int>(std::nearbyint(h / 72 * dy));
  // The larger of the two axis scales is used. At 240 x 144 dpi that is max(1983 / 595, 1684 /
  // 842) = max(3.333, 2), so the page renders at about 1983 x 2806 and is then resampled down to
  // 1984 rows fewer... to 1983 x 1684.
  return {gx, gy, std::max(gx / w, gy / h)};
}

void page(benchmark::State& state, Bitmap bitmap) {
  // The document is opened once, outside the loop, so opening cost is left to
  // BM_Stage_OpenDocument.
  const PdfDocument document(invoice_pdf());
  for (auto _ : state) {
    const QImage image = kirna::pdf::rasterise_page(document, 0, bitmap.gx, bitmap.gy, bitmap.scale);
    const std::optional<int> bottom = kirna::pdf::content_bottom(image);
    // value() throws std::bad_optional_access if content_bottom finds no content on the page.
    const QImage cropped = kirna::pdf::crop_to_content(image, bottom.value());
    benchmark::DoNotOptimize(cropped.constBits());
  }
  state.counters["gx"] = bitmap.gx;
  state.counters["gy"] = bitmap.gy;
}

void BM_A4Page_300x300dpi(benchmark::State& state) { page(state, a4_at(300, 300)); }
void BM_A4Page_240x144dpi(benchmark::State& state) { page(state, a4_at(240, 144)); }

// The stages of the 240 x 144 dpi page (rendered at 1983 x 2806).
void BM_Stage_OpenDocument(benchmark::State& state) {
  for (auto _ : state) {
    // The document is constructed inside the loop, so each iteration times a full open;
    // page_count() keeps the object in use.
    const PdfDocument document(invoice_pdf());
    benchmark::DoNotOptimize(document.page_count());
  }
}

void BM_Stage_RenderGrey(benchmark::State& state) {
  const PdfDocument document(invoice_pdf());
  const Bitmap b = a4_at(240, 144);
  const QSize size = kirna::pdf::render_size(document.page_size(0), b.scale);
  for (auto _ : state) benchmark::DoNotOptimize(document.render_grey(0, size).constBits());
  // The pixels counter records the render area, so render time can be compared per pixel.
  state.counters["pixels"] = size.width() * size.height();
}

// PDFium alone, through Qt PDF, and the compositing of its result onto white.
QImage qt_pdf_render(QPdfDocument& document, QSize size) {
  QPdfDocumentRenderOptions options;
  // Grayscale and Annotations are the flags this reference render uses, so it times PDFium's own
  // work through Qt PDF, with no conversion afterwards.
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Grayscale |
                         QPdfDocumentRenderOptions::RenderFlag::Annotations);
  return document.render(0, size, options);
}

QSize a4_render_size() {
  const Bitmap b = a4_at(240, 144);
  // The page size is hard-coded to A4 in points here, because these stages load a plain
  // QPdfDocument instead of a PdfDocument.
  return kirna::pdf::render_size({595, 842}, b.scale);
}

void BM_Stage_PdfiumRenderOnly(benchmark::State& state) {
  QPdfDocument document(nullptr);
  // The load result is not checked.
  document.load(QString::fromStdString(invoice_pdf()));
  for (auto _ : state) benchmark::DoNotOptimize(qt_pdf_render(document, a4_render_size()).constBits());
}

void BM_Stage_GreyOnWhite(benchmark::State& state) {
  QPdfDocument document(nullptr);
  document.load(QString::fromStdString(invoice_pdf()));
  // The PDFium render is done once before the loop, so only the compositing onto white is timed.
  const QImage argb = qt_pdf_render(document, a4_render_size());
  for (auto _ : state) benchmark::DoNotOptimize(kirna::pdf::grey_on_white(argb).constBits());
}

void BM_Stage_Resample(benchmark::State& state) {
  const PdfDocument document(invoice_pdf());
  const Bitmap b = a4_at(240, 144);
  // The grey render at render size happens once; the loop times only the Lanczos-3 resize to 1983
  // x 1684.
  const QImage grey = document.render_grey(0, kirna::pdf::render_size(document.page_size(0), b.scale));
  for (auto _ : state) benchmark::DoNotOptimize(kirna::render::lanczos3_resize(grey, b.gx, b.gy).constBits());
}

void BM_Stage_Trim(benchmark::State& state) {
  const PdfDocument document(invoice_pdf());
  const Bitmap b = a4_at(240, 144);
  const QImage image = kirna::pdf::rasterise_page(document, 0, b.gx, b.gy, b.scale);
  for (auto _ : state) {
    // The page is rasterised once before the loop; each iteration finds the bottom edge of the
    // content and crops to it.
    const int bottom = kirna::pdf::content_bottom(image).value();
    benchmark::DoNotOptimize(kirna::pdf::crop_to_content(image, bottom).constBits());
  }
}

// Every case in this file reports in milliseconds.
BENCHMARK(BM_A4Page_300x300dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4Page_240x144dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage_RenderGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage_PdfiumRenderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage_GreyOnWhite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage_Resample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stage_Trim)->Unit(benchmark::kMillisecond);

}  // namespace
