// Widths from config.ini are any 64-bit number the user typed. Each document
// refuses one outside its range with a text naming the width, before any of
// it sizes a buffer or enters the column arithmetic; the range's ends render.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "default_settings.h"
#include "render/fixed_sequences.h"
#include "render/invoice.h"
#include "render/receipt.h"
#include "render/render_error.h"
#include "render/surat_jalan.h"
#include "settings/config.h"

namespace kirna::render {
namespace {

// The two ends of the 64-bit range, as far as a typed width can lie from the accepted range on
// either side; std::to_string writes them in full in the expected texts.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

using Setting = std::int64_t settings::Settings::*;
using Render = std::function<std::string()>;

// One sale with one item, shared by the receipt, invoice and surat jalan renderers; an
// out-of-range width is refused before these contents matter.
const text::Json kSale = {{"items", {{{"nama", "kopi"}, {"qty", 1}, {"harga", 5000}}}}, {"total", 5000}};

// One document under test: the name its error text uses, the settings member its width is read
// from, and a thunk that renders it with the current settings.
struct DocumentWidth {
  const char* document;
  Setting setting;
  Render render;
};

const DocumentWidth kReceipt{"struk", &settings::Settings::WIDTH_STRUK, [] { return generate_receipt_bytes(kSale); }};
const DocumentWidth kInvoice{"invoice", &settings::Settings::WIDTH_INVOICE,
                             [] { return generate_invoice_bytes(kSale); }};
// The surat jalan reads WIDTH_INVOICE, the same member as the invoice, but names itself "surat
// jalan" and has a minimum of 40 against the invoice's 38.
const DocumentWidth kSuratJalan{"surat jalan", &settings::Settings::WIDTH_INVOICE,
                                [] { return generate_surat_jalan_bytes(kSale); }};
// The test receipt takes WIDTH_STRUK when the printer has no width of its own.
const DocumentWidth kTestReceipt{"test", &settings::Settings::WIDTH_STRUK, [] {
                                   // The width read back from the setting is handed to test_bytes
                                   // as JSON, so an out-of-range setting reaches test_bytes as its
                                   // argument and gets that function's own text.
                                   return test_bytes(text::Json(settings::CFG.get(&settings::Settings::WIDTH_STRUK)));
                                 }};

struct OutOfRangeCase {
  const char* name;
  const DocumentWidth* document;
  std::int64_t width;
  std::string message;
};
// Lets gtest print the case name instead of a byte dump of the struct.
void PrintTo(const OutOfRangeCase& c, std::ostream* os) { *os << c.name; }

class SettingWidthOutOfRange : public testing::DefaultSettingsTest,
                               public ::testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(SettingWidthOutOfRange, FailsTheDocumentWithItsText) {
  const OutOfRangeCase& c = GetParam();
  // The width goes in through the member pointer, so the same test drives WIDTH_STRUK or
  // WIDTH_INVOICE.
  settings::CFG.set(c.document->setting, c.width);
  try {
    const std::string bytes = c.document->render();
    // Rendering at all is the failure; a thrown type other than RenderError escapes and gtest
    // fails the test for it.
    ADD_FAILURE() << "rendered " << bytes.size() << " bytes";
  } catch (const RenderError& e) {
    // The text must match exactly, the width's digits included.
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// min differs per document: 1 for struk, 38 for invoice, 40 for surat jalan in the cases below.
std::string too_small(const char* document, std::int64_t width, int min) {
  return "Lebar printer " + std::string(document) + " " + std::to_string(width) + " terlalu kecil (minimal " +
         std::to_string(min) + " karakter)";
}
std::string too_large(const char* document, std::int64_t width) {
  return "Lebar printer " + std::string(document) + " " + std::to_string(width) +
         " terlalu besar (maksimal 1000 karakter)";
}
// One text for both sides, unlike the too_small and too_large pair.
std::string test_out_of_range(std::int64_t width) {
  return "Lebar baris " + std::to_string(width) + " di luar batas 1..1000 karakter";
}

// The receipt is probed near both ends: kMin64, -1 and 0 below 1; 1001, a width past 32 bits, and
// kMax64 above 1000. The other documents are probed only at the 64-bit extremes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingWidthOutOfRange,
    ::testing::Values(
        OutOfRangeCase{"receipt_most_negative", &kReceipt, kMin64, too_small("struk", kMin64, 1)},
        OutOfRangeCase{"receipt_minus_one", &kReceipt, -1, too_small("struk", -1, 1)},
        OutOfRangeCase{"receipt_zero", &kReceipt, 0, too_small("struk", 0, 1)},
        OutOfRangeCase{"receipt_1001", &kReceipt, 1001, too_large("struk", 1001)},
        OutOfRangeCase{"receipt_hundred_billion", &kReceipt, 100000000000, too_large("struk", 100000000000)},
        OutOfRangeCase{"receipt_largest", &kReceipt, kMax64, too_large("struk", kMax64)},
        OutOfRangeCase{"invoice_most_negative", &kInvoice, kMin64, too_small("invoice", kMin64, 38)},
        OutOfRangeCase{"invoice_largest", &kInvoice, kMax64, too_large("invoice", kMax64)},
        OutOfRangeCase{"surat_jalan_most_negative", &kSuratJalan, kMin64, too_small("surat jalan", kMin64, 40)},
        OutOfRangeCase{"surat_jalan_largest", &kSuratJalan, kMax64, too_large("surat jalan", kMax64)},
        OutOfRangeCase{"test_receipt_most_negative", &kTestReceipt, kMin64, test_out_of_range(kMin64)},
        OutOfRangeCase{"test_receipt_largest", &kTestReceipt, kMax64, test_out_of_range(kMax64)}),
    [](const auto& info) { return std::string(info.param.name); });

class SettingWidthInRange : public testing::DefaultSettingsTest {};

TEST_F(SettingWidthInRange, TheReceiptRendersAtBothEnds) {
  // At each end the receipt's separator must be exactly width dashes: at width 1, "-\n" must
  // appear and "--" nowhere in the output.
  for (const std::int64_t width : {receipt::kMinWidth, receipt::kMaxWidth}) {
    settings::CFG.set(&settings::Settings::WIDTH_STRUK, width);
    const std::string bytes = generate_receipt_bytes(kSale);
    // Only the positive ends reach the cast, so no negative size arises.
    const std::string separator = std::string(static_cast<std::size_t>(width), '-') + "\n";
    EXPECT_NE(bytes.find(separator), std::string::npos) << width;
    EXPECT_EQ(bytes.find(std::string(static_cast<std::size_t>(width) + 1, '-')), std::string::npos) << width;
  }
}

}  // namespace
}  // namespace kirna::render
