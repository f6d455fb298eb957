// Receipt rendering speed: a 20-item sale from JSON text and from parsed
// JSON without a logo, and with a logo that is printed as it is or shrunk.
#include <string>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "render/receipt.h"
#include "settings/config.h"

namespace {

using nlohmann::json;
using kirna::settings::CFG;
using kirna::settings::Settings;

// Per item, qty cycles 1..4, price grows by 1000, every third item has a 500 discount and every
// fifth a promo. Only even items carry a subtotal, so lines with and without one both appear. For
// example, i = 0 gives qty 1, price 12500, a 500 discount and subtotal 12000. i = 2 gives qty 3,
// price 14500 and subtotal 43500.
json sale_with_items(int count) {
  json items = json::array();
  for (int i = 0; i < count; ++i) {
    json item = {{"nama", "Produk nomor " + std::to_string(i + 1)},
                 {"qty", 1 + i % 4},
                 {"harga", 12500 + 1000 * i},
                 {"diskon", i % 3 == 0 ? 500 : 0}};
    if (i % 5 == 0) item["promo_name"] = "HRG GROSIR";
    if (i % 2 == 0) item["subtotal"] = (1 + i % 4) * (12500 + 1000 * i - (i % 3 == 0 ? 500 : 0));
    items.push_back(item);
  }
  return {{"toko", "Toko Kirna Jaya"},  {"alamat", "Jl. Merdeka No. 17"}, {"kota", "Bandung"},
          {"telepon", "022-1234567"},   {"noinvoice", "inv-2026-000123"},  {"tanggal", "15/12/2026"},
          {"jam", "08:30"},             {"kasir", "Siti"},                 {"customer", "Budi"},
          {"items", items},             {"total_diskon", 5000},            {"tunai", 1000000},
          {"kembali", 12345},           {"footer1", "Terima kasih"},       {"footer2", "Barang yang sudah dibeli tidak dapat ditukar"}};
}

// Settings for each case; the logo lives in a temporary application directory.
class Setup {
 public:
  // Both logos are the same black ellipse on white. wide.png is 500 x 200 and fits.png is scaled
  // to 250 x 100, and both are saved into the temporary directory that becomes the application
  // directory.
  Setup() {
    QImage logo(500, 200, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setBrush(Qt::black);
    painter.drawEllipse(10, 10, 480, 180);
    painter.end();
    logo.save(dir_.filePath("wide.png"));
    logo.scaled(250, 100).save(dir_.filePath("fits.png"));
    kirna::settings::set_app_dir(dir_.path().toStdString());
  }
  // The whole settings object is replaced with defaults plus the logo choice; a null file turns
  // logo printing off. Each benchmark calls this first, because CFG is shared and the previous
  // benchmark's choice would otherwise carry over.
  void logo(const char* file) const {
    Settings s;
    s.CETAK_LOGO = file != nullptr;
    if (file) s.LOGO_FILENAME = file;
    CFG.replace(s);
  }

 private:
  QTemporaryDir dir_;
};

const Setup& setup() {
  // Built on first use and kept until exit, so the temporary directory and its logos exist for
  // every benchmark.
  static const Setup instance;
  return instance;
}

void BM_ReceiptFromJsonText(benchmark::State& state) {
  setup().logo(nullptr);
  // state.range(0) is the item count given by Arg, 20 here.
  const std::string body = sale_with_items(static_cast<int>(state.range(0))).dump();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kirna::render::generate_receipt_bytes(json::parse(body)));
  }
  // The label reports the input size, so the per-iteration time can be related to how much JSON
  // was parsed.
  state.SetLabel(std::to_string(body.size()) + " bytes of JSON");
}
BENCHMARK(BM_ReceiptFromJsonText)->Arg(20);

void BM_ReceiptFromParsedJson(benchmark::State& state) {
  setup().logo(nullptr);
  const json sale = sale_with_items(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = kirna::render::generate_receipt_bytes(sale);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetLabel(std::to_string(size) + " receipt bytes");
}
BENCHMARK(BM_ReceiptFromParsedJson)->Arg(20);

void BM_JsonParseOnly(benchmark::State& state) {
  const std::string body = sale_with_items(20).dump();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(body));
}
BENCHMARK(BM_JsonParseOnly);

// A 250-dot logo printed as it is, and a 500-dot one shrunk to 250.
void BM_ReceiptWithLogo(benchmark::State& state) {
  // An argument of 250 selects fits.png; any other value selects the 500-dot wide.png, which the
  // renderer has to shrink.
  setup().logo(state.range(0) == 250 ? "fits.png" : "wide.png");
  const json sale = sale_with_items(20);
  for (auto _ : state) benchmark::DoNotOptimize(kirna::render::generate_receipt_bytes(sale));
}
BENCHMARK(BM_ReceiptWithLogo)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
