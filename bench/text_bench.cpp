// Cost of the shared text rules that every renderer calls per line.
#include <benchmark/benchmark.h>

#include "text/columns.h"
#include "text/field.h"
#include "text/money.h"

namespace {

using kirna::text::Json;
namespace text = kirna::text;

// The value has a fractional part, so this times the float path of field_text, not the
// whole-number one.
void BM_FieldTextFloat(benchmark::State& state) {
  const Json value = 15000.5;
  for (auto _ : state) benchmark::DoNotOptimize(text::field_text(value));
}
BENCHMARK(BM_FieldTextFloat);

// This times the string path of field_text, which the fuzz checks require to return the text
// unchanged.
void BM_FieldTextString(benchmark::State& state) {
  const Json value = "Nasi Goreng Spesial";
  for (auto _ : state) benchmark::DoNotOptimize(text::field_text(value));
}
BENCHMARK(BM_FieldTextString);

// The number arrives as text with blanks on both sides, so this times field_number's string path,
// which parses the text the way parse_decimal does.
void BM_FieldNumberText(benchmark::State& state) {
  const Json value = " 15000.50 ";
  for (auto _ : state) benchmark::DoNotOptimize(text::field_number(value));
}
BENCHMARK(BM_FieldNumberText);

// A seven-digit amount with a half covers the rounding (half to even, so 1234567.5 becomes
// 1234568) and more than one full-stop group separator.
void BM_FmtRupiah(benchmark::State& state) {
  const Json value = 1234567.5;
  for (auto _ : state) benchmark::DoNotOptimize(text::fmt_rupiah(value));
}
BENCHMARK(BM_FmtRupiah);

// number_text keeps six significant digits, so 2.5 is a short case with no rounding.
void BM_NumberText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::number_text(2.5));
}
BENCHMARK(BM_NumberText);

// Plain ASCII input, the baseline for the Unicode case below.
void BM_ToUpperAscii(benchmark::State& state) {
  const std::string name = "Nasi Goreng Spesial";
  for (auto _ : state) benchmark::DoNotOptimize(text::to_upper(name));
}
BENCHMARK(BM_ToUpperAscii);

// The name holds two-byte UTF-8 sequences, so to_upper's non-ASCII path is timed.
void BM_ToUpperUnicode(benchmark::State& state) {
  const std::string name = "Caf\xC3\xA9 Stra\xC3\x9F" "e";
  for (auto _ : state) benchmark::DoNotOptimize(text::to_upper(name));
}
BENCHMARK(BM_ToUpperUnicode);

// The 19-character name is padded out to width 30.
void BM_Ljust(benchmark::State& state) {
  const std::string name = "NASI GORENG SPESIAL";
  for (auto _ : state) benchmark::DoNotOptimize(text::ljust(name, 30));
}
BENCHMARK(BM_Ljust);

// Blanks on both ends make trim cut from the front and the back.
void BM_Trim(benchmark::State& state) {
  const std::string name = "  EPSON TM-T82  ";
  for (auto _ : state) benchmark::DoNotOptimize(text::trim(name));
}
BENCHMARK(BM_Trim);

// The text work of a 20-item receipt: per item a name, three numbers read,
// a quantity and three amounts written, and the line measured.
void BM_TwentyItemReceiptText(benchmark::State& state) {
  // The items are built before the timed loop, so building the JSON is not measured.
  Json items = Json::array();
  for (int i = 0; i < 20; ++i) {
    items.push_back({{"nama", "Item Nomor " + std::to_string(i)},
                     {"qty", i + 1},
                     {"harga", 15000.0 + i},
                     {"diskon", 500}});
  }
  for (auto _ : state) {
    std::size_t width = 0;
    for (const Json& item : items) {
      const std::string name = text::to_upper(text::field_text(item["nama"]));
      // qty and diskon are JSON integers and harga is a float, so field_number is timed on both
      // kinds of number.
      const double qty = text::field_number(item["qty"]);
      const double harga = text::field_number(item["harga"]);
      const double diskon = text::field_number(item["diskon"]);
      const std::string left = "   " + text::number_text(qty) + "x " + text::fmt_rupiah(harga) +
                               " (Disc " + text::fmt_rupiah(diskon) + ")";
      // The right column is the line total: for item 0 it is 1 × (15000 − 500) = 14500.
      const std::string right = text::fmt_rupiah(qty * (harga - diskon));
      // The widths are summed and passed to DoNotOptimize so the optimizer cannot drop the text
      // work.
      width += text::code_points(name) + text::code_points(left) + text::code_points(right);
    }
    benchmark::DoNotOptimize(width);
  }
}
BENCHMARK(BM_TwentyItemReceiptText);

}  // namespace
