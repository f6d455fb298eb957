// Receipt bytes, written out by hand from the receipt layout rules.
#include "render/receipt.h"

#include <string>

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/receipt_lines.h"
#include "settings/config.h"

namespace kirna::render {
namespace {

using namespace std::string_literals;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// The expected receipts are built from these sequences and plain text, and they are compared byte
// for byte.
const std::string INIT = "\x1b\x40"s;
const std::string LEFT = "\x1b\x61\x00"s;
const std::string CENTRE = "\x1b\x61\x01"s;
const std::string RIGHT = "\x1b\x61\x02"s;
const std::string WIDE = "\x1d\x21\x10"s;
const std::string DOUBLE = "\x1d\x21\x11"s;
const std::string NORMAL = "\x1d\x21\x00"s;
const std::string BOLD = "\x1b\x45\x01"s;
const std::string UNBOLD = "\x1b\x45\x00"s;
// The builder's feed and full cut.
const std::string CUT = "\x1b\x64\x03\x1d\x56\x00"s;
// Placed right after INIT when open_drawer is non-empty, both for sales and for the report layout.
const std::string PULSE = "\x1b\x70\x00\x19\xfa"s;

// Padding counts in the expectations are the width minus the visible characters: at W 42, "NO:
// TEST-001" (12) and "15/12/2026 08:30" (16) leave 41 − 28 = 13.
std::string sp(std::size_t n) { return std::string(n, ' '); }
// 42 is the width the tests assume whenever they do not call width().
std::string sep(std::size_t w = 42) { return std::string(w, '-') + "\n"; }

// Each test gets default settings, logo printing on, and an application
// directory with no logo file in it.
class ReceiptTest : public ::testing::Test {
 protected:
  // Replacing the whole Settings object undoes any width a previous test set on the shared CFG.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    settings::set_app_dir(dir_.path().toStdString());
    settings::CFG.replace(settings::Settings{});
  }
  // The width comes only from the settings; BareSale shows that a printer_width sent with the sale
  // is ignored.
  void width(std::int64_t w) { settings::CFG.set(&settings::Settings::WIDTH_STRUK, w); }

  QTemporaryDir dir_;
};

// The sample sale of the configuration window at W = 42, without a logo file.
TEST_F(ReceiptTest, SampleSaleMatchesTheWorkedExample) {
  const json sale = {
      {"toko", "TEST PRINT"},    {"alamat", "Jalan Test 123"}, {"noinvoice", "TEST-001"},
      {"tanggal", "15/12/2026"}, {"jam", "08:30"},             {"customer", "Tamvari"},
      {"items", json::array({{{"nama", "Item Test 1"},
                              {"qty", 10},
                              {"harga", 15000},
                              {"subtotal", 150000},
                              {"promo_name", "HRG GROSIR"}}})},
      {"total", 150000},         {"footer1", "Test Printer OK"}};

  // At W 42 the double-size TOTAL is padded to half the width, 5 + 9 + 7 = 21, while the item and
  // KEMBALI lines fill all 42: 13 + 22 + 7 and 7 + 34 + 1.
  const std::string expected =
      INIT +                                                   //
      CENTRE + WIDE + BOLD + "TEST PRINT\n" +                  //
      UNBOLD + NORMAL + LEFT + CENTRE + "Jalan Test 123\n" +   //
      LEFT + sep() +                                           //
      "NO: TEST-001" + sp(13) + "15/12/2026 08:30\n" +         //
      "KSR: -" + sp(22) + "CUST: Tamvari\n" +                  //
      sep() +                                                  //
      "ITEM TEST 1\n" +                                        //
      "   (HRG GROSIR)\n" +                                    //
      "   10x 15.000" + sp(22) + "150.000\n" +                 //
      sep() +                                                  //
      DOUBLE + "TOTAL" + sp(9) + "150.000\n" +                 //
      NORMAL + "\n" +                                          //
      sep() +                                                  //
      BOLD + "KEMBALI" + sp(34) + "0\n" +                      //
      UNBOLD + "\n" +                                          //
      CENTRE + "Test Printer OK\n" +                           //
      "\n\n\n" + CUT;
  EXPECT_EQ(generate_receipt_bytes(sale), expected);
}

// With no shop, address or headers, nothing comes between INIT and the first separator, not even
// an alignment.
TEST_F(ReceiptTest, BareSaleGoesFromInitialiseStraightToTheSeparator) {
  width(32);
  // At W 32 the empty date and time leave a single blank, so "NO: -" is padded to 5 + 25 + 1 = 31
  // = W − 1. The two separators in a row are the empty item list.
  const std::string expected = INIT + sep(32) +                          //
                               "NO: -" + sp(25) + " \n" +                 // date and time empty
                               "KSR: -" + sp(15) + "CUST: UMUM\n" +      //
                               sep(32) + sep(32) +                       //
                               DOUBLE + "TOTAL" + sp(10) + "0\n" + NORMAL + "\n" +  //
                               sep(32) + BOLD + "KEMBALI" + sp(24) + "0\n" + UNBOLD + "\n" +  //
                               CENTRE + "\n\n\n" + CUT;
  EXPECT_EQ(generate_receipt_bytes(json::object()), expected);
  // A width sent with the sale changes nothing.
  EXPECT_EQ(generate_receipt_bytes({{"printer_width", 48}}), expected);
}

// head is what lies between INIT and the first 42-wide separator, so these cases run at the
// default width.
struct HeadCase {
  const char* name;
  json fields;
  std::string head;  // the bytes between ESC @ and the first separator
};

class ReceiptHeadTest : public ReceiptTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(ReceiptHeadTest, PrintsOnlyTheNonEmptyHeadLines) {
  const std::string bytes = generate_receipt_bytes(GetParam().fields);
  // rfind at position 0 checks that the receipt starts with INIT without scanning further.
  ASSERT_EQ(bytes.rfind(INIT, 0), 0u);
  const std::size_t first_sep = bytes.find(sep());
  ASSERT_NE(first_sep, std::string::npos);
  EXPECT_EQ(bytes.substr(INIT.size(), first_sep - INIT.size()), GetParam().head);
}

// The address block is printed only under a non-empty address; there 0, empty text and null count
// as empty, while a null shop name prints as NONE. Text is upper-cased with ß becoming SS. header1
// precedes header2 whatever the key order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptHeadTest,
    ::testing::Values(
        HeadCase{"ShopNameUpperCased", {{"toko", "warung bu ßri"}},
                 CENTRE + WIDE + BOLD + "WARUNG BU SSRI\n" + UNBOLD + NORMAL + LEFT},
        HeadCase{"ShopNameNullReadsAsText", {{"toko", nullptr}},
                 CENTRE + WIDE + BOLD + "NONE\n" + UNBOLD + NORMAL + LEFT},
        HeadCase{"AddressWithCityAndPhone",
                 {{"alamat", "Jl. Merdeka 1"}, {"kota", "Bandung"}, {"telepon", 2212345}},
                 CENTRE + "Jl. Merdeka 1\nBandung\nTelp: 2212345\n" + LEFT},
        HeadCase{"CityAndPhoneNeedTheAddress", {{"kota", "Bandung"}, {"telepon", "022"}}, ""},
        HeadCase{"EmptyAddressValuesAreSkipped", {{"alamat", 0}, {"kota", "Bandung"}}, ""},
        HeadCase{"EmptyCityIsSkipped", {{"alamat", "Jl. A"}, {"kota", ""}, {"telepon", nullptr}},
                 CENTRE + "Jl. A\n" + LEFT},
        HeadCase{"SecondHeaderAlone", {{"header1", ""}, {"header2", "Buka 24 jam"}},
                 CENTRE + "Buka 24 jam\n" + LEFT},
        HeadCase{"BothHeadersInOrder", {{"header2", "dua"}, {"header1", "satu"}},
                 CENTRE + "satu\ndua\n" + LEFT},
        HeadCase{"DrawerPulseFirst", {{"open_drawer", "ya"}}, PULSE},
        HeadCase{"DrawerNotOpenedForEmptyValue", {{"open_drawer", 0}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct KvCase {
  std::string k, v;
  std::int64_t width;
  std::string line;
};

// kv pads so that key, blanks and value make W − 1 characters, and joins them with no blank when
// they already reach it. For example, 6 + 16 characters at W 42 get 41 − 22 = 19 blanks, and 8 +
// 32 get one.
TEST(ReceiptKv, PadsToOneShortOfTheWidthAndJoinsWhatDoesNotFit) {
  const std::vector<KvCase> cases = {
      {"NO: A1", "01/01/2026 10:00", 42, "NO: A1" + sp(19) + "01/01/2026 10:00\n"},
      // 30-character number beside a 16-character time: 50 characters, no blank.
      {"NO: " + std::string(30, 'X'), "2026-01-01 10:00", 42,
       "NO: " + std::string(30, 'X') + "2026-01-01 10:00\n"},
      // Exactly W - 1 characters of text: no blank either.
      {"KSR: abc", std::string(33, 'c'), 42, "KSR: abc" + std::string(33, 'c') + "\n"},
      // One blank when one is left over.
      {"KSR: abc", std::string(32, 'c'), 42, "KSR: abc " + std::string(32, 'c') + "\n"},
      // Widths count characters, not bytes.
      {"KSR: Agüs", "CUST: Zoë", 20, "KSR: Agüs" + sp(1) + "CUST: Zoë\n"},
  };
  for (const KvCase& c : cases) {
    EXPECT_EQ(kv(c.k, c.v, c.width), c.line) << c.k << " | " << c.v;
  }
}

// With no total in the sale, the TOTAL line shows the item's amount, so each case checks both the
// layout and that sum.
struct ItemCase {
  const char* name;
  std::int64_t width;
  json item;
  std::string block;  // the bytes between the two separators around the items
  std::string total;  // the TOTAL line the missing total gives
};

class ReceiptItemTest : public ReceiptTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ReceiptItemTest, LaysOutTheItemAndAddsItsAmount) {
  const ItemCase& c = GetParam();
  width(c.width);
  const std::string bytes = generate_receipt_bytes({{"items", json::array({c.item})}});
  const std::string s = sep(c.width);
  // The first separator opens the NO/KSR lines and the second closes them; the item block runs
  // from the second to the third.
  const std::size_t head_end = bytes.find(s, bytes.find(s) + s.size()) + s.size();
  const std::size_t items_end = bytes.find(s, head_end);
  ASSERT_NE(items_end, std::string::npos);
  EXPECT_EQ(bytes.substr(head_end, items_end - head_end), c.block);
  // DOUBLE before and NORMAL after pin the whole TOTAL line, padding included.
  EXPECT_THAT(bytes, HasSubstr(DOUBLE + c.total + NORMAL));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptItemTest,
    ::testing::Values(
        ItemCase{"ComputedWhenAbsent", 42, {{"nama", "kopi"}, {"qty", 2}, {"harga", 12500}},
                 "KOPI\n   2x 12.500" + sp(24) + "25.000\n", "TOTAL" + sp(10) + "25.000\n"},
        ItemCase{"ComputedWhenNull", 42, {{"nama", "teh"}, {"qty", "3"}, {"harga", 4000}, {"subtotal", nullptr}},
                 "TEH\n   3x 4.000" + sp(25) + "12.000\n", "TOTAL" + sp(10) + "12.000\n"},
        ItemCase{"ComputedWhenZero", 42,
                 {{"nama", "roti"}, {"qty", 1.5}, {"harga", 10000}, {"diskon", 1000}, {"subtotal", 0}},
                 "ROTI\n   1.5x 10.000 (Disc 1.000)" + sp(9) + "13.500\n", "TOTAL" + sp(10) + "13.500\n"},
        ItemCase{"GivenSubtotalPrintedAsGiven", 42,
                 {{"nama", "gula"}, {"qty", 1}, {"harga", 100}, {"subtotal", 2.5}},
                 "GULA\n   1x 100" + sp(32) + "2\n", "TOTAL" + sp(15) + "2\n"},
        ItemCase{"DefaultNameAndPromo", 42, {{"promo_name", "PROMO 2+1"}},
                 "ITEM\n   (PROMO 2+1)\n   0x 0" + sp(34) + "0\n", "TOTAL" + sp(15) + "0\n"},
        ItemCase{"EmptyPromoSkipped", 42, {{"nama", "Air"}, {"promo_name", ""}, {"qty", 1}, {"harga", 3000}},
                 "AIR\n   1x 3.000" + sp(26) + "3.000\n", "TOTAL" + sp(11) + "3.000\n"},
        // left part 30 characters, amount 9: at W 40 one blank is left ...
        ItemCase{"GapOfOneStaysOnTheLine", 40,
                 {{"nama", "Beras"}, {"qty", 3}, {"harga", 1000000}, {"diskon", 100000}},
                 "BERAS\n   3x 1.000.000 (Disc 100.000) 2.700.000\n", "TOTAL" + sp(6) + "2.700.000\n"},
        // ... at W 39 none, and the amount gets a right-aligned line of its own.
        ItemCase{"GapOfZeroMovesTheAmount", 39,
                 {{"nama", "Beras"}, {"qty", 3}, {"harga", 1000000}, {"diskon", 100000}},
                 "BERAS\n   3x 1.000.000 (Disc 100.000)\n" + RIGHT + "2.700.000\n" + LEFT,
                 "TOTAL" + sp(5) + "2.700.000\n"},
        // Non-ASCII names are upper-cased and written in Windows-1252.
        ItemCase{"NameInWindows1252", 42, {{"nama", "café"}, {"qty", 1}, {"harga", 5000}},
                 "\x1b\x74\x10" "CAF\xc9\n   1x 5.000" + sp(26) + "5.000\n", "TOTAL" + sp(11) + "5.000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TotalsCase {
  const char* name;
  std::int64_t width;
  json fields;
  std::string block;  // from after the item list's separator up to the footer
};

class ReceiptTotalsTest : public ReceiptTest, public ::testing::WithParamInterface<TotalsCase> {};

TEST_P(ReceiptTotalsTest, PrintsTheTotalsBlock) {
  const TotalsCase& c = GetParam();
  width(c.width);
  const std::string bytes = generate_receipt_bytes(c.fields);
  const std::string s = sep(c.width);
  // No items: the head's closing separator is directly followed by the list's.
  const std::size_t start = bytes.find(s + s);
  // The last CENTRE, blank lines and cut form the footer when no footer text is given; the block
  // ends just before it.
  const std::size_t footer = bytes.rfind(CENTRE + "\n\n\n" + CUT);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(footer, std::string::npos);
  // 2 * s.size() skips both separators matched by the s + s search.
  EXPECT_EQ(bytes.substr(start + 2 * s.size(), footer - start - 2 * s.size()), c.block);
}

// KEMBALI fills all W characters: 7 letters, W − 8 blanks and one digit, followed by a blank line.
std::string kembali_zero(std::size_t w = 42) { return BOLD + "KEMBALI" + sp(w - 8) + "0\n" + UNBOLD + "\n"; }

// A total_diskon adds a Total line of total + total_diskon (90.000 + 10.000 = 100.000) and the
// saving as a negative; 0 adds neither line, while 0.4 prints as -0. Payments come in the order
// tunai, kartu, poin, only when above zero. TOTAL pads to W / 2 rounded down, so W 32 and W 33
// both give 16. When the line is longer, as 17 characters at W 20, one blank stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptTotalsTest,
    ::testing::Values(
        TotalsCase{"DiscountShowsTotalBeforeItAndTheSaving", 42, {{"total", 90000}, {"total_diskon", 10000}},
                   "Total" + sp(30) + "100.000\n" + "Hemat/Diskon" + sp(23) + "-10.000\n" +  //
                       DOUBLE + "TOTAL" + sp(10) + "90.000\n" + NORMAL + "\n" + sep() + kembali_zero()},
        TotalsCase{"NoDiscountNoSavingLines", 42, {{"total", 5000}, {"total_diskon", 0}},
                   DOUBLE + "TOTAL" + sp(11) + "5.000\n" + NORMAL + "\n" + sep() + kembali_zero()},
        TotalsCase{"SmallDiscountShowsMinusZero", 42, {{"total", 1000}, {"total_diskon", 0.4}},
                   "Total" + sp(32) + "1.000\n" + "Hemat/Diskon" + sp(28) + "-0\n" +  //
                       DOUBLE + "TOTAL" + sp(11) + "1.000\n" + NORMAL + "\n" + sep() + kembali_zero()},
        TotalsCase{"PaymentsInOrderAndTheChange", 42,
                   {{"kembali", 5000}, {"poin", 5000}, {"kartu", 30000}, {"tunai", "20000"}, {"total", 50000}},
                   DOUBLE + "TOTAL" + sp(10) + "50.000\n" + NORMAL + "\n" +  //
                       "Tunai" + sp(31) + "20.000\n" + "Non-Tunai" + sp(27) + "30.000\n" +
                       "Bayar Poin" + sp(27) + "5.000\n" + sep() +  //
                       BOLD + "KEMBALI" + sp(30) + "5.000\n" + UNBOLD + "\n"},
        TotalsCase{"PaymentsOfZeroOrLessSkipped", 42, {{"total", 0}, {"tunai", 0}, {"kartu", -5}, {"poin", "0"}},
                   DOUBLE + "TOTAL" + sp(15) + "0\n" + NORMAL + "\n" + sep() + kembali_zero()},
        TotalsCase{"Width32HalvesTo16", 32, {{"total", 150000}},
                   DOUBLE + "TOTAL" + sp(4) + "150.000\n" + NORMAL + "\n" + sep(32) + kembali_zero(32)},
        TotalsCase{"Width33HalvesTo16", 33, {{"total", 150000}},
                   DOUBLE + "TOTAL" + sp(4) + "150.000\n" + NORMAL + "\n" + sep(33) + kembali_zero(33)},
        TotalsCase{"TooLongKeepsOneBlank", 20, {{"total", 123456789}},
                   DOUBLE + "TOTAL 123.456.789\n" + NORMAL + "\n" + sep(20) + kembali_zero(20)}),
    [](const auto& info) { return std::string(info.param.name); });

// Every unreadable number or item list fails the whole receipt.
TEST_F(ReceiptTest, UnreadableFieldsFailTheReceipt) {
  const json item = {{"nama", "A"}, {"qty", 1}, {"harga", 1000}};
  // Copies the valid item and replaces one field, so each failure comes from that field alone.
  auto with_item = [&](const char* key, json value) {
    json i = item;
    i[key] = std::move(value);
    return json{{"items", json::array({i})}};
  };
  // Numeric text passes for qty and tunai elsewhere, yet a subtotal spelled as text fails here,
  // and so does an empty poin.
  const std::vector<std::pair<std::string, json>> cases = {
      {"qty null", with_item("qty", nullptr)},
      {"harga text", with_item("harga", "mahal")},
      {"diskon array", with_item("diskon", json::array({1}))},
      {"subtotal text that spells a number", with_item("subtotal", "15000")},
      {"subtotal object", with_item("subtotal", {{"a", 1}})},
      {"total null", {{"total", nullptr}}},
      {"total_diskon text", {{"total_diskon", "x"}}},
      {"tunai null", {{"tunai", nullptr}}},
      {"kartu object", {{"kartu", json::object({{"a", 1}})}}},
      {"poin empty text", {{"poin", ""}}},
      {"kembali null", {{"kembali", nullptr}}},
      {"items null", {{"items", nullptr}}},
      {"items number", {{"items", 0}}},
      {"items text", {{"items", "a,b"}}},
      {"items object", {{"items", {{"nama", "A"}}}}},
      {"item that is a number", {{"items", json::array({item, 5})}}},
      {"item that is text", {{"items", json::array({"A"})}}},
  };
  for (const auto& [name, fields] : cases) {
    // Only std::runtime_error or a type derived from it satisfies this expectation.
    EXPECT_THROW(generate_receipt_bytes(fields), std::runtime_error) << name;
  }
}

// Empty text, an empty object and an empty array all give the same receipt as a sale with no items
// key.
TEST_F(ReceiptTest, EmptyTextOrObjectGivesNoItems) {
  const std::string none = generate_receipt_bytes(json::object());
  EXPECT_EQ(generate_receipt_bytes({{"items", ""}}), none);
  EXPECT_EQ(generate_receipt_bytes({{"items", json::object()}}), none);
  EXPECT_EQ(generate_receipt_bytes({{"items", json::array()}}), none);
}

// Items are counted from one, so the null qty of the second entry must be reported as item ke-2,
// naming the field.
TEST_F(ReceiptTest, FailureTextNamesTheField) {
  try {
    generate_receipt_bytes({{"items", json::array({{{"qty", 1}}, {{"qty", nullptr}}})}});
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("item ke-2"));
    EXPECT_THAT(std::string(e.what()), HasSubstr("qty"));
  }
}

// In report mode the head is printed as for a sale, followed by a separator, the content
// left-aligned, and a centred signature block before the cut. Item, total and footer fields are
// not read, so the nulls that fail a sale pass here.
TEST_F(ReceiptTest, ReportLayoutPrintsTheTextAndASignatureLine) {
  const json report = {{"mode", "report"},
                       {"open_drawer", true},
                       {"toko", "Toko A"},
                       {"header1", "Laporan Shift"},
                       {"content", "Kas awal: 100.000\nKas akhir: 250.000"},
                       // Sale fields are not read in this layout.
                       {"items", nullptr},
                       {"total", nullptr},
                       {"footer1", "tidak dicetak"}};
  const std::string expected = INIT + PULSE +                                                       //
                               CENTRE + WIDE + BOLD + "TOKO A\n" + UNBOLD + NORMAL + LEFT +         //
                               CENTRE + "Laporan Shift\n" + LEFT +                                  //
                               sep() + LEFT + "Kas awal: 100.000\nKas akhir: 250.000" + "\n" +     //
                               CENTRE + "\n\n(....................)\nTanda Tangan\n" + "\n\n\n" + CUT;
  EXPECT_EQ(generate_receipt_bytes(report), expected);
}

TEST_F(ReceiptTest, ReportContentIsReadAsFieldText) {
  const std::vector<std::pair<json, std::string>> cases = {
      {json(), ""}, {"baris\n", "baris\n"}, {12, "12"}, {nullptr, "None"}, {"Rp 5.000 €", "Rp 5.000 \x80"}};
  for (const auto& [content, printed] : cases) {
    json report = {{"mode", "report"}};
    // A null json() stands for an absent key, except in the case expecting None, which sends an
    // explicit null.
    if (!content.is_null() || printed == "None") report["content"] = content;
    const std::string bytes = generate_receipt_bytes(report);
    // Only the euro-sign case expects the same three-byte prefix that the café item gets.
    const std::string table = printed.find('\x80') != std::string::npos ? "\x1b\x74\x10" : "";
    // Anchoring between sep() + LEFT and CENTRE shows that the content, even when empty or already
    // ending in a newline, gets exactly one newline added.
    EXPECT_THAT(bytes, HasSubstr(sep() + LEFT + table + printed + "\n" + CENTRE)) << content.dump();
  }
  // Only the exact text "report" selects the layout.
  EXPECT_THAT(generate_receipt_bytes({{"mode", "Report"}}), HasSubstr("KEMBALI"));
}

}  // namespace
}  // namespace kirna::render
