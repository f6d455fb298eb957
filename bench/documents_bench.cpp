// Per-document cost of the ESC/P and plain-text renderers: a 100-item
// invoice, a 50-item delivery note and a 2 KB ticket, each from JSON text
// (parse + render, as an endpoint pays it) and from parsed JSON (render only).
#include <benchmark/benchmark.h>

#include <string>

#include "render/cp1252.h"
#include "render/invoice.h"
#include "render/surat_jalan.h"
#include "render/ticket.h"
#include "text/field.h"

namespace {

using kirna::text::Json;

// Every line's qty cycles through 1..7 as i % 7 + 1, so i = 8 gives qty 2 and subtotal (12500 + 8)
// * 2 = 25016. Every third line carries a 500 discount and every fourth a promo name, so the
// optional item fields show up regularly. The header totals stay the same for any item count.
Json invoice_data(int items) {
  Json data = {{"toko", "Toko Sumber Rejeki"}, {"alamat", "Jl. Pahlawan No. 12"}, {"telepon", "0274-555123"},
               {"noinvoice", "INV/2025/03/000123"}, {"tanggal", "09/03/2025"}, {"customer", "CV Maju Jaya"},
               {"customer_alamat", "Jl. Kaliurang Km 5"}, {"customer_kota", "Yogyakarta"},
               {"total", 12500000}, {"ppn", 1238739}, {"tunai", 13000000}, {"kembali", 500000},
               {"total_diskon", 25000}};
  data["items"] = Json::array();
  for (int i = 1; i <= items; ++i) {
    Json item = {{"nama", "Barang dagangan nomor " + std::to_string(i) + " ukuran sedang"},
                 {"qty", i % 7 + 1}, {"satuan", "Pcs"}, {"harga", 12500 + i}, {"diskon", i % 3 == 0 ? 500 : 0},
                 {"subtotal", (12500 + i) * (i % 7 + 1)}};
    if (i % 4 == 0) item["promo_name"] = "Promo: Beli 2 Gratis 1";
    data["items"].push_back(item);
  }
  return data;
}

// Quantities are i * 1.5, so odd lines get fractional values such as 1.5 or 4.5 and even lines
// whole ones. Codes run from BRG-10001 upwards and stay five digits wide for up to 89999 items.
Json surat_jalan_data(int items) {
  Json data = {{"status", "DRAFT"}, {"dari_cabang", "Gudang Pusat"}, {"nobukti", "TRF-2025-000045"},
               {"dari_alamat", "Jl. Magelang Km 7"}, {"tanggal", "09/03/2025"}, {"ke_cabang", "Cabang Sleman"},
               {"sopir", "Budi Santoso"}, {"plat", "AB 1234 CD"}, {"keterangan", "Kirim pagi"},
               {"createby", "Admin Gudang"}};
  data["items"] = Json::array();
  for (int i = 1; i <= items; ++i) {
    data["items"].push_back({{"kode", "BRG-" + std::to_string(10000 + i)},
                             {"nama", "Bahan baku nomor " + std::to_string(i) + " kemasan karton"},
                             {"qty", i * 1.5},
                             {"satuan", "Karton"}});
  }
  return data;
}

Json ticket_data() {
  std::string content = "[C]<b>MEJA 12</b>\n[C]Dapur - 09/03/2025 12:30\n";
  // The size is checked before each append, so the content ends at 2048 bytes or more,
  // overshooting by up to one two-line item.
  for (int i = 1; content.size() < 2048; ++i) {
    // Every item line mixes alignment tags and bold or italic tags, so the markup handling in the
    // ticket renderer does work on each line.
    content += "[L]" + std::to_string(i % 3 + 1) + "x Nasi Goreng Spesial Caf\xC3\xA9[R]" +
               std::to_string(25000 + i) + "\n[L]  <i>catatan: pedas, tanpa bawang</i>\n";
  }
  return {{"content", content}};
}

template <class Render>
void from_text(benchmark::State& state, const Json& data, Render render) {
  // The JSON is serialised once, outside the timed loop, so each iteration pays exactly one parse
  // and one render of the same text.
  const std::string body = data.dump();
  std::size_t out = 0;
  for (auto _ : state) {
    const Json parsed = Json::parse(body);
    const std::string bytes = render(parsed);
    // Only the size of the last render is kept; it is reported as the out_bytes counter once the
    // loop ends.
    out = bytes.size();
    // Passing the output's data pointer keeps the compiler from discarding the render whose result
    // is otherwise unused.
    benchmark::DoNotOptimize(bytes.data());
  }
  // The throughput counts JSON input bytes, not rendered output, so the rate is per byte an
  // endpoint receives.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["out_bytes"] = static_cast<double>(out);
}

template <class Render>
void from_parsed(benchmark::State& state, const Json& data, Render render) {
  // Unlike from_text, nothing is parsed inside the loop and no byte rate is set; only out_bytes is
  // reported.
  std::size_t out = 0;
  for (auto _ : state) {
    const std::string bytes = render(data);
    out = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["out_bytes"] = static_cast<double>(out);
}

// These lambdas give the three renderers one signature taking parsed JSON, so from_text and
// from_parsed can drive any of them.
const auto render_invoice = [](const Json& d) { return kirna::render::generate_invoice_bytes(d); };
const auto render_note = [](const Json& d) { return kirna::render::generate_surat_jalan_bytes(d); };
// The ticket renderer gets only the "content" field; at() throws if that field is absent.
const auto render_ticket = [](const Json& d) { return kirna::render::ticket_bytes(d.at("content")); };

// Each FromText and FromParsed pair builds the same data, so the difference between their times
// approximates the parse cost.
void BM_Invoice100_FromText(benchmark::State& s) { from_text(s, invoice_data(100), render_invoice); }
void BM_Invoice100_FromParsed(benchmark::State& s) { from_parsed(s, invoice_data(100), render_invoice); }
void BM_SuratJalan50_FromText(benchmark::State& s) { from_text(s, surat_jalan_data(50), render_note); }
void BM_SuratJalan50_FromParsed(benchmark::State& s) { from_parsed(s, surat_jalan_data(50), render_note); }
void BM_Ticket2KB_FromText(benchmark::State& s) { from_text(s, ticket_data(), render_ticket); }
void BM_Ticket2KB_FromParsed(benchmark::State& s) { from_parsed(s, ticket_data(), render_ticket); }

// Where the time goes: JSON parsing alone, and the two steps of a ticket.
void BM_Invoice100_ParseOnly(benchmark::State& state) {
  const std::string body = invoice_data(100).dump();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(body));
}
void BM_Ticket2KB_StripMarkup(benchmark::State& state) {
  // The Json value converts implicitly to std::string here.
  const std::string content = ticket_data()["content"];
  for (auto _ : state) benchmark::DoNotOptimize(kirna::render::strip_ticket_markup(content));
}
void BM_Ticket2KB_EncodeCp1252(benchmark::State& state) {
  // Markup is stripped once before the loop, so only the CP1252 encoding of the already plain text
  // is timed.
  const std::string content = kirna::render::strip_ticket_markup(ticket_data()["content"].get<std::string>());
  for (auto _ : state) benchmark::DoNotOptimize(kirna::render::to_cp1252(content));
}

}  // namespace

// Registration order sets the order of the report; with no Unit given, times appear in
// nanoseconds.
BENCHMARK(BM_Invoice100_FromText);
BENCHMARK(BM_Invoice100_FromParsed);
BENCHMARK(BM_Invoice100_ParseOnly);
BENCHMARK(BM_SuratJalan50_FromText);
BENCHMARK(BM_SuratJalan50_FromParsed);
BENCHMARK(BM_Ticket2KB_FromText);
BENCHMARK(BM_Ticket2KB_FromParsed);
BENCHMARK(BM_Ticket2KB_StripMarkup);
BENCHMARK(BM_Ticket2KB_EncodeCp1252);
