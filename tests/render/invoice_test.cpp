/*
 * Renders JSON invoice requests with generate_invoice_bytes and reads the output back through
 * pages_of, so assertions can work on pages and text lines instead of raw ESC/P bytes. Each
 * parameterised suite covers one part of the layout: pagination and line counts, widths, the name
 * and promotion cell, the numeric cells, the totals block, the heading, and requests that must
 * fail. The fixture writes paper size and width into the global settings CFG before rendering. A
 * few plain tests call invoice::format_right_line and invoice::to_b directly, and one checks that
 * settings are read again on each call.
 */
#include "render/invoice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "render/default_settings.h"
#include "render/document_failure.h"
#include "render/invoice_pages.h"
#include "render/render_error.h"
#include "settings/config.h"

namespace kirna::render {
namespace {

using testing::blanks;
using testing::FailureCase;
using testing::pages_of;
using testing::rep;
using testing::PrintedPage;
using text::Json;

class InvoiceTest : public testing::DefaultSettingsTest {
 protected:
  // Only the exact text "HALF" selects half pages in these tests; the lower_case_half_means_full
  // case shows that "half" still paginates as FULL.
  static void use_paper(const std::string& size) { settings::CFG.set(&settings::Settings::PAPER_SIZE_INVOICE, size); }
};

// Every item has qty 1, price 1000 and subtotal 1000, so rows differ only in name and number;
// count 0 gives an empty array.
Json numbered_items(int count) {
  Json items = Json::array();
  for (int i = 1; i <= count; ++i) {
    items.push_back({{"nama", "Barang " + std::to_string(i)}, {"qty", 1}, {"harga", 1000}, {"subtotal", 1000}});
  }
  return items;
}

// The item rows of a page: the non-empty lines between the table head's rule
// and the blank lines that fill the page.
std::vector<std::string> rows_of(const PrintedPage& page) {
  std::vector<std::string> rows;
  // Index 6 skips the three heading lines, the '=' rule, the column heads and the '-' rule. The
  // loop stops at the first empty line, so a page's filler and footer are never counted as rows.
  for (std::size_t i = 6; i < page.lines.size() && !page.lines[i].empty(); ++i) rows.push_back(page.lines[i]);
  return rows;
}

std::vector<int> row_numbers(const PrintedPage& page) {
  std::vector<int> numbers;
  // The row number sits in the first three columns, for example "1  " or "46 "; stoi skips the
  // padding. Numbers follow item positions, so a skipped empty item leaves a gap.
  for (const std::string& row : rows_of(page)) numbers.push_back(std::stoi(row.substr(0, 3)));
  return numbers;
}

// One footer entry as the totals block prints it: label in 14, ": ", amount
// right-aligned in 14.
std::string entry(const std::string& label, const std::string& amount) {
  // Example: entry("PPN", "11") is "PPN", 11 blanks, ": ", 12 blanks and "11", 30 characters in
  // all. The layout holds only when label and amount each have at most 14 characters, as in every
  // call here.
  return label + blanks(14 - label.size()) + ": " + blanks(14 - amount.size()) + amount;
}

// The window's sample invoice, with every byte written out from the layout
// rules: one full page at W10 = 80 (W12 = 96, name column 51).
TEST_F(InvoiceTest, SampleInvoiceIsByteExact) {
  const Json data = {{"type", "invoice"},
                     {"printer_name", "EPSON LX-310"},
                     {"toko", "TEST PRINT"},
                     {"alamat", "Jalan Test 123"},
                     {"noinvoice", "TEST-001"},
                     {"tanggal", "09/03/2025"},
                     {"jam", "14:05"},
                     {"customer", "Tamvari"},
                     {"items",
                      {{{"nama", "Item Test 1"},
                        {"qty", 10},
                        {"harga", 15000},
                        {"subtotal", 150000},
                        {"promo_name", "HRG GROSIR"}}}},
                     {"total", 150000},
                     {"footer1", "Test Printer OK"}};

  // The escape is split as "\x1B" "C" because C, like E, is a hex digit; written as "\x1BC" it
  // would be read as a single longer hex escape.
  std::string want = "\x1B@\x1BP\x1B" "C\x42";
  want += std::string("\x1Bx\x01\x1B" "E\x01", 6);
  want += "TEST PRINT" + blanks(17) + blanks(6) + "I N V O I C E" + blanks(7) + blanks(20) + "TAMVARI\n";
  // "TEST-001" has 8 characters and is centred in 26 as 9 + 8 + 9; the right field stays blank
  // because no customer address is sent.
  want += "Jalan Test 123" + blanks(13) + blanks(9) + "TEST-001" + blanks(9) + blanks(27) + "\n";
  want += "Telp: -" + blanks(20) + blanks(8) + "09/03/2025" + blanks(8) + blanks(27) + "\n";
  // The explicit length is needed because the bytes contain NUL, and the const char* constructor
  // would stop at the first one. ESC M then switches the table to 12 cpi, which is 96 columns.
  want += std::string("\x1B" "E\x00\x1Bx\x00\x1BM", 8);
  want += rep('=', 96) + "\n";
  // Columns are "NO " 3, name 51 (11 + 40), qty 10, price 11, discount 9 and total 12, giving 3 +
  // 51 + 10 + 11 + 9 + 12 = 96.
  want += "NO " + std::string("NAMA BARANG") + blanks(40) + blanks(7) + "QTY" + blanks(6) + "HARGA" + blanks(5) +
          "DISC" + blanks(7) + "TOTAL\n";
  want += rep('-', 96) + "\n";
  // The name is padded to 38 and the 13-character " (HRG GROSIR)" fills the name column to 51. The
  // prices use '.' as the thousands separator, and a zero discount prints as "-".
  want += "1  " + std::string("Item Test 1") + blanks(27) + " (HRG GROSIR)" + blanks(7) + "10 " + blanks(5) +
          "15.000" + blanks(8) + "-" + blanks(5) + "150.000\n";
  want += "\x1BP";
  // 53 line feeds: the 66-line page minus 7 lines already printed (3 heading, 2 rules, column
  // heads, 1 row), minus 4 footer lines, minus 2 more (one for the rule above the footer and one
  // because the last page stops at 65 line feeds).
  want += rep('\n', 66 - 7 - 4 - 2);
  // The rule above the footer is printed at 12 cpi. The job then returns to 10 cpi and turns bold
  // on for the footer.
  want += "\x1BM" + rep('-', 96) + "\n\x1BP" + std::string("\x1B" "E\x01", 3);
  // A footer line is a left half of 40 (29 + 11) followed by the 30-character entry right-aligned
  // in 40. With only "total" sent, TOTAL TAGIHAN is the only entry.
  want += "Hormat Kami,        Penerima," + blanks(11) + blanks(10) + "TOTAL TAGIHAN " + ": " + blanks(7) +
          "150.000\n";
  want += blanks(80) + "\n" + blanks(80) + "\n";
  want += "(__________)        (__________)" + blanks(8) + blanks(40) + "\n";
  // Bold off, then the form feed that ends the page. The explicit length of 4 keeps the NUL byte.
  want += std::string("\x1B" "E\x00\x0C", 4);

  EXPECT_EQ(generate_invoice_bytes(data), want);
}

// Pagination and line accounting: every page but the last ends after L line
// feeds, the last after L - 1, whatever the rows, empty items and footer size.
struct PagingCase {
  // Used as the gtest parameter name and printed by PrintTo.
  const char* name;
  std::string paper;
  // The null and the omit flag are kept apart so an absent "items" key and "items": null are
  // tested as separate cases.
  Json items;  // null Json here means: leave `items` out
  bool omit_items;
  // Merged with Json::update, so keys here overwrite the defaults, for example noinvoice set to
  // null.
  Json extra;  // more invoice fields
  // The expected row numbers on each page; the number of inner vectors is the expected page count.
  std::vector<std::vector<int>> numbers_per_page;
  std::vector<std::string> displays;  // heading line 2's centre, per page
};
// gtest finds this overload by argument-dependent lookup and uses it to print the parameter in
// failure messages.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class InvoicePaging : public InvoiceTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(InvoicePaging, PagesEndAtTheSameLine) {
  const PagingCase& c = GetParam();
  use_paper(c.paper);
  Json data = {{"noinvoice", "INV-9"}, {"tanggal", "01/02/2025"}};
  if (!c.omit_items) data["items"] = c.items;
  data.update(c.extra);

  const std::string job = generate_invoice_bytes(data);
  const std::vector<PrintedPage> pages = pages_of(job);
  // ASSERT rather than EXPECT, because the loop below indexes pages using the expected count.
  ASSERT_EQ(pages.size(), c.numbers_per_page.size());
  // Only exactly "HALF" gives 33 lines; any other text, including "half", is expected to give 66.
  const std::size_t page_length = c.paper == "HALF" ? 33 : 66;
  // Offset 4 is the page-length command, right after ESC @ (bytes 0-1) and ESC P (bytes 2-3). Its
  // value byte differs between the two paper sizes.
  EXPECT_EQ(job.substr(4, 3), c.paper == "HALF" ? "\x1B" "C\x21" : "\x1B" "C\x42");
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const bool last = p + 1 == pages.size();
    // split drops the form feed from each page, so this counts only line feeds: L on every page
    // but the last, and L - 1 on the last.
    EXPECT_EQ(pages[p].line_feeds, last ? page_length - 1 : page_length);
    EXPECT_EQ(row_numbers(pages[p]), c.numbers_per_page[p]);
    EXPECT_EQ(pages[p].lines[1].substr(27, 26), c.displays[p]);
    if (!last) {
      // Index L - 2 holds the banner: 40 characters centred in the 80 columns as 20 + 40 + 20.
      // Index L - 1 is the empty text after the L-th line feed.
      EXPECT_EQ(pages[p].lines[page_length - 2], blanks(20) + ">>> BERSAMBUNG KE HALAMAN BERIKUTNYA >>>" + blanks(20));
      EXPECT_EQ(pages[p].lines[page_length - 1], "");
    }
  }
  // The job must end with a form feed; split would otherwise hide a missing one, because it yields
  // no trailing empty piece.
  EXPECT_EQ(job.back(), '\x0C');
}

// Inclusive on both ends: range(1, 45) has 45 numbers, and range(46, 45) is empty.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

std::string display(const std::string& text) {
  // Any odd pad puts the extra blank on the right. For example, "INV-9" gives pad 21, split 10 +
  // 11, and "INV-9 (Hal 1/2)" gives pad 11, split 5 + 6. Every text passed here fits in 26
  // characters.
  const std::size_t pad = 26 - text.size();
  return blanks(pad / 2) + text + blanks(pad - pad / 2);
}

// Replaces one item in place instead of removing it, so the later items keep their positions and a
// gap in numbering can be seen.
Json with_empty_at(Json items, std::size_t index, Json empty) {
  items[index] = std::move(empty);
  return items;
}

// With ppn not included, the footer derives Total Belanja as 111000 - 11000 = 100000. That adds an
// eighth entry to these seven fields.
Json all_right_block_entries() {
  return {{"total", 111000}, {"ppn", 11000}, {"tunai", 50000}, {"kartu", 60000},
          {"poin", 1000},    {"total_diskon", 5000}, {"kembali", 0}};
}

// A FULL page holds 45 rows and a HALF page 15; one more row starts a new page and adds " (Hal
// p/n)" to the number. Empty items (null, 0, "", false, [], {}) print nothing but keep their
// number. Capacity counts positions: with item 45 null, page 1 shows 44 rows and item 46 still
// spills over. Eight footer entries still fit on a full last page. A null number reads "None" once
// pages are numbered.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoicePaging,
    ::testing::Values(
        PagingCase{"no_items_field", "FULL", nullptr, true, Json::object(), {{}}, {display("INV-9")}},
        PagingCase{"items_null", "FULL", nullptr, false, Json::object(), {{}}, {display("INV-9")}},
        PagingCase{"items_empty_array", "FULL", Json::array(), false, Json::object(), {{}}, {display("INV-9")}},
        PagingCase{"items_empty_text", "FULL", "", false, Json::object(), {{}}, {display("INV-9")}},
        PagingCase{"items_zero", "FULL", 0, false, Json::object(), {{}}, {display("INV-9")}},
        PagingCase{"forty_five_fill_one_page", "FULL", numbered_items(45), false, Json::object(),
                   {range(1, 45)}, {display("INV-9")}},
        PagingCase{"forty_six_spill_to_page_two", "FULL", numbered_items(46), false, Json::object(),
                   {range(1, 45), {46}}, {display("INV-9 (Hal 1/2)"), display("INV-9 (Hal 2/2)")}},
        PagingCase{"ninety_one_make_three_pages", "FULL", numbered_items(91), false, Json::object(),
                   {range(1, 45), range(46, 90), {91}},
                   {display("INV-9 (Hal 1/3)"), display("INV-9 (Hal 2/3)"), display("INV-9 (Hal 3/3)")}},
        PagingCase{"empty_object_keeps_its_number", "FULL", with_empty_at(numbered_items(4), 2, Json::object()),
                   false, Json::object(), {{1, 2, 4}}, {display("INV-9")}},
        PagingCase{"every_empty_kind_is_skipped", "FULL",
                   Json::array({{{"nama", "A"}}, nullptr, 0, "", false, Json::array(), {{"nama", "B"}}}), false,
                   Json::object(), {{1, 7}}, {display("INV-9")}},
        PagingCase{"empty_item_on_a_full_first_page", "FULL", with_empty_at(numbered_items(46), 44, nullptr),
                   false, Json::object(), {range(1, 44), {46}},
                   {display("INV-9 (Hal 1/2)"), display("INV-9 (Hal 2/2)")}},
        PagingCase{"eight_footer_entries_on_a_full_last_page", "FULL", numbered_items(45), false,
                   all_right_block_entries(), {range(1, 45)}, {display("INV-9")}},
        PagingCase{"half_pages_hold_fifteen", "HALF", numbered_items(16), false, Json::object(),
                   {range(1, 15), {16}}, {display("INV-9 (Hal 1/2)"), display("INV-9 (Hal 2/2)")}},
        PagingCase{"eight_footer_entries_on_a_full_half_page", "HALF", numbered_items(15), false,
                   all_right_block_entries(), {range(1, 15)}, {display("INV-9")}},
        PagingCase{"lower_case_half_means_full", "half", numbered_items(16), false, Json::object(),
                   {range(1, 16)}, {display("INV-9")}},
        PagingCase{"multi_page_null_number_reads_None", "FULL", numbered_items(46), false,
                   {{"noinvoice", nullptr}}, {range(1, 45), {46}},
                   {display("None (Hal 1/2)"), display("None (Hal 2/2)")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Widths: W12 is 12/10 of W10 rounded down, the name column W12 - 45.
struct WidthCase {
  // printer_width as sent in the request. When present, it overrides the setting below.
  Json printer_width;  // null Json with omit = true: field absent
  bool omit;
  // The WIDTH_INVOICE setting, used only when the request has no printer_width.
  std::int64_t setting;
  // The expected 10 cpi width after parsing, for example 80.9 read as 80 or " 81 " read as 81.
  std::size_t w10;
  // The expected 12 cpi width, 12/10 of w10 rounded down: 136 gives 163.2, so 163; 38 gives 45.6,
  // so 45; 81 gives 97.
  std::size_t w12;
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << "W10 " << c.w10; }

class InvoiceWidths : public InvoiceTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(InvoiceWidths, RulesHeadsAndBannerFollowTheWidth) {
  const WidthCase& c = GetParam();
  settings::CFG.set(&settings::Settings::WIDTH_INVOICE, c.setting);
  // 46 items force a second page, so page 1 carries the continuation banner whose centring is
  // checked.
  Json data = {{"items", numbered_items(46)}};
  if (!c.omit) data["printer_width"] = c.printer_width;

  const std::vector<PrintedPage> pages = pages_of(generate_invoice_bytes(data));
  ASSERT_EQ(pages.size(), 2u);
  const PrintedPage& page = pages[0];
  EXPECT_EQ(page.lines[3], rep('=', c.w12));
  // The name heading is padded by the name column width W12 - 45 minus the 11 characters of "NAMA
  // BARANG", with a floor of zero. At W12 = 45 the column is empty and the heading runs straight
  // into the qty heading.
  EXPECT_EQ(page.lines[4], "NO " + std::string("NAMA BARANG") + blanks(c.w12 - 45 > 11 ? c.w12 - 45 - 11 : 0) +
                               blanks(7) + "QTY" + blanks(6) + "HARGA" + blanks(5) + "DISC" + blanks(7) + "TOTAL");
  EXPECT_EQ(page.lines[5], rep('-', c.w12));
  // The banner is centred at 10 cpi.
  const std::string banner = ">>> BERSAMBUNG KE HALAMAN BERIKUTNYA >>>";
  // At W10 = 38 the 40-character banner is wider than the line, so it is printed with no padding.
  const std::size_t pad = c.w10 > banner.size() ? c.w10 - banner.size() : 0;
  // On a 66-line page, index 64 is L - 2, the banner line, and index 63 is the rule just above it.
  EXPECT_EQ(page.lines[64], blanks(pad / 2) + banner + blanks(pad - pad / 2));
  EXPECT_EQ(page.lines[63], rep('-', c.w12));
  // The name column is W12 - 45 wide: the quantity cell starts right after it.
  EXPECT_EQ(rows_of(page)[0].substr(3 + c.w12 - 45, 10), blanks(8) + "1 ");
}

// The cases show that request widths override the setting, that text widths are trimmed and
// parsed, that numeric widths are truncated, and that 38 is accepted as a width.
INSTANTIATE_TEST_SUITE_P(Cases, InvoiceWidths,
                         ::testing::Values(WidthCase{nullptr, true, 80, 80, 96},
                                           WidthCase{nullptr, true, 100, 100, 120},
                                           WidthCase{136, false, 80, 136, 163},
                                           WidthCase{38, false, 80, 38, 45},
                                           WidthCase{"120", false, 80, 120, 144},
                                           WidthCase{80.9, false, 136, 80, 96},
                                           WidthCase{" 81 ", false, 80, 81, 97}));

// The name cell, at N = 51 unless the case says otherwise. Every row below
// has qty 1 and nothing else, so the cells after the name are fixed.
struct NameCase {
  const char* name;
  Json item;
  std::int64_t width;
  std::string cell;  // the name cell as printed (longer than N when it overflows)
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class InvoiceNameCell : public InvoiceTest, public ::testing::WithParamInterface<NameCase> {};

// The name cell at N = 51 is the name, padded or cut to N minus the promotion part minus 1, then a
// space, then " (promo)". For example, " (HRG GROSIR)" is 13 characters, so at most 37 characters
// of the name are kept.
TEST_P(InvoiceNameCell, PromotionIsFlushRightAfterTheCutName) {
  const NameCase& c = GetParam();
  Json item = c.item;
  // qty is forced to 1 and no other numbers are sent, so the 42 columns after the name cell are
  // the same in every case.
  item["qty"] = 1;
  const Json data = {{"printer_width", c.width}, {"items", {item}}};
  const std::vector<PrintedPage> pages = pages_of(generate_invoice_bytes(data));
  // 10 + 11 + 9 + 12 columns: qty "1 ", price 0, discount "-" and total 0, each right-aligned.
  const std::string tail = blanks(8) + "1 " + blanks(10) + "0" + blanks(8) + "-" + blanks(11) + "0";
  EXPECT_EQ(rows_of(pages[0]).at(0), "1  " + c.cell + tail);
}

// 60 distinct ASCII characters, so any cut point shows in the expected text.
const std::string kSixty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";

// "Promo:" and a capitalised "Promo" are removed from the promotion but a lowercase "promo" stays.
// A null promotion prints "None" and an empty one prints nothing. Widths count code points: the
// name with two é is 22 wide, not 24 bytes. At width 38 the name column is 0, so the name
// disappears and " (Beli 2)" pushes the rest of the row 9 columns right.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceNameCell,
    ::testing::Values(
        NameCase{"short_name_padded", {{"nama", "Teh Botol"}}, 80, "Teh Botol" + blanks(42)},
        NameCase{"long_name_cut_to_column", {{"nama", kSixty}}, 80, kSixty.substr(0, 51)},
        NameCase{"long_name_with_promotion",
                 {{"nama", kSixty}, {"promo_name", "HRG GROSIR"}},
                 80,
                 kSixty.substr(0, 37) + " " + " (HRG GROSIR)"},
        NameCase{"promo_prefix_removed",
                 {{"nama", "Sabun"}, {"promo_name", "Promo: Beli 2"}},
                 80,
                 "Sabun" + blanks(37) + " (Beli 2)"},
        NameCase{"promo_word_removed_case_sensitive",
                 {{"nama", "Sabun"}, {"promo_name", "PromoPromo:Hemat promo"}},
                 80,
                 "Sabun" + blanks(32) + " (Hemat promo)"},
        NameCase{"null_promotion_reads_None",
                 {{"nama", "Sabun"}, {"promo_name", nullptr}},
                 80,
                 "Sabun" + blanks(39) + " (None)"},
        NameCase{"empty_promotion_is_no_promotion",
                 {{"nama", "Sabun"}, {"promo_name", ""}},
                 80,
                 "Sabun" + blanks(46)},
        NameCase{"one_over_the_limit_is_cut",
                 {{"nama", kSixty.substr(0, 38)}, {"promo_name", "HRG GROSIR"}},
                 80,
                 kSixty.substr(0, 37) + " " + " (HRG GROSIR)"},
        NameCase{"widths_count_code_points",
                 {{"nama", "Kopi Susu Gula Aren \xC3\xA9\xC3\xA9"}, {"promo_name", "Diskon"}},
                 80,
                 "Kopi Susu Gula Aren \xC3\xA9\xC3\xA9" + blanks(51 - 22 - 9) + " (Diskon)"},
        NameCase{"empty_name_column_at_38", {{"nama", "Sabun"}}, 38, ""},
        NameCase{"promotion_overflows_empty_column",
                 {{"nama", "Sabun"}, {"promo_name", "Beli 2"}},
                 38,
                 " (Beli 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The quantity, price, discount and total cells (N = 51, so they start at 54).
struct CellCase {
  const char* name;
  Json item;
  std::string qty, price, discount, total;
};
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class InvoiceCells : public InvoiceTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(InvoiceCells, CellsShowTheValuesAsSent) {
  const CellCase& c = GetParam();
  // Only the item is sent, so the default width gives N = 51 and a 96-column row.
  const std::vector<PrintedPage> pages = pages_of(generate_invoice_bytes({{"items", {c.item}}}));
  const std::string row = rows_of(pages[0]).at(0);
  ASSERT_EQ(row.size(), 96u);
  // Cells are right-aligned, so dropping the leading blanks leaves the printed value.
  const auto trimmed = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
  // Offsets follow the column widths: 54 = 3 + 51, then qty 10, price 11, discount 9 and total 12
  // ending at 96.
  EXPECT_EQ(trimmed(row.substr(54, 10)), c.qty);
  EXPECT_EQ(trimmed(row.substr(64, 11)), c.price);
  EXPECT_EQ(trimmed(row.substr(75, 9)), c.discount);
  EXPECT_EQ(trimmed(row.substr(84, 12)), c.total);
}

// The discount shown is diskon × qty (500 × 3 = 1.500), and a zero or negative one prints "-".
// Numbers sent as text are parsed, and the unit follows the qty cut to four characters. A tiny qty
// uses exponent form. A price that is not a number shows 0. "2.5" shows 2 and 3.5 shows 4,
// rounding halves to even. The total comes from subtotal, never from qty × price.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceCells,
    ::testing::Values(
        CellCase{"discount_times_quantity", {{"qty", 3}, {"diskon", 500}, {"harga", 2000}, {"subtotal", 4500}},
                 "3 ", "2.000", "1.500", "4.500"},
        CellCase{"zero_discount_is_dash", {{"qty", 3}, {"diskon", 0}}, "3 ", "0", "-", "0"},
        CellCase{"negative_discount_is_dash", {{"qty", 2}, {"diskon", -100}}, "2 ", "0", "-", "0"},
        CellCase{"text_numbers_are_read", {{"qty", " 2 "}, {"diskon", "250"}, {"satuan", "pcs"}}, "2 pcs", "0",
                 "500", "0"},
        CellCase{"unit_cut_to_four", {{"qty", 1.5}, {"satuan", "Kilogram"}}, "1.5 Kilo", "0", "-", "0"},
        CellCase{"quantity_in_g_form", {{"qty", 0.000012}}, "1.2e-05 ", "0", "-", "0"},
        CellCase{"price_not_a_number_shows_zero", {{"qty", 1}, {"harga", "gratis"}, {"subtotal", nullptr}}, "1 ",
                 "0", "-", "0"},
        CellCase{"price_and_total_as_sent_and_rounded_half_even",
                 {{"qty", 4}, {"harga", "2.5"}, {"subtotal", 3.5}},
                 "4 ", "2", "-", "4"},
        CellCase{"total_is_never_computed", {{"qty", 10}, {"harga", 1000}, {"subtotal", 1}}, "10 ", "1.000", "-",
                 "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The right-hand block of the last page.
struct FooterCase {
  const char* name;
  Json fields;
  std::vector<std::string> entries;
};
void PrintTo(const FooterCase& c, std::ostream* os) { *os << c.name; }

class InvoiceFooter : public InvoiceTest, public ::testing::WithParamInterface<FooterCase> {};

TEST_P(InvoiceFooter, RightBlockListsTheTotalsInOrder) {
  const FooterCase& c = GetParam();
  // No items are sent, so the invoice is a single FULL page and its last page ends after 65 line
  // feeds.
  const std::vector<PrintedPage> pages = pages_of(generate_invoice_bytes(c.fields));
  const std::vector<std::string>& lines = pages.at(0).lines;
  // The footer is as tall as the larger of the 4-line signature block and the list of entries.
  const std::size_t footer_lines = std::max<std::size_t>(4, c.entries.size());
  ASSERT_EQ(lines.size(), 65u);
  const std::vector<std::string> left = {"Hormat Kami,        Penerima,", "", "", "(__________)        (__________)"};
  for (std::size_t i = 0; i < footer_lines; ++i) {
    SCOPED_TRACE("footer line " + std::to_string(i + 1));
    // The footer takes the last footer_lines of the 65 lines; with eight entries it starts at
    // index 57.
    const std::string& line = lines[65 - footer_lines + i];
    const std::string want_left = i < left.size() ? left[i] : "";
    const std::string want_right = i < c.entries.size() ? c.entries[i] : "";
    EXPECT_EQ(line, want_left + blanks(40 - want_left.size()) + blanks(40 - want_right.size()) + want_right);
  }
  // The 96-dash rule sits directly above the footer, whatever its height.
  EXPECT_EQ(lines[65 - footer_lines - 1], rep('-', 96));
}

// Total Belanja and PPN appear only in the cases that send ppn. Without include_ppn, Total Belanja
// is total minus ppn (111 - 11 = 100); with it, Total Belanja is the total and PPN gets
// "(Include)". Any truthy value such as "ya" counts as included. KEMBALI appears only when tunai
// is sent and the change is not negative. Entries keep a fixed order.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceFooter,
    ::testing::Values(
        FooterCase{"nothing_sent", Json::object(), {entry("TOTAL TAGIHAN", "0")}},
        FooterCase{"tax_on_top", {{"total", 111}, {"ppn", 11}, {"include_ppn", false}},
                   {entry("Total Belanja", "100"), entry("PPN", "11"), entry("TOTAL TAGIHAN", "111")}},
        FooterCase{"tax_included", {{"total", 111}, {"ppn", 11}, {"include_ppn", true}},
                   {entry("Total Belanja", "111"), entry("PPN (Include)", "11"), entry("TOTAL TAGIHAN", "111")}},
        FooterCase{"include_flag_is_a_truth_value", {{"total", "111"}, {"ppn", "11"}, {"include_ppn", "ya"}},
                   {entry("Total Belanja", "111"), entry("PPN (Include)", "11"), entry("TOTAL TAGIHAN", "111")}},
        FooterCase{"no_cash_hides_change", {{"total", 20000}, {"kembali", 5000}}, {entry("TOTAL TAGIHAN", "20.000")}},
        FooterCase{"cash_with_zero_change", {{"total", 50000}, {"tunai", 50000}, {"kembali", 0}},
                   {entry("TOTAL TAGIHAN", "50.000"), entry("Tunai", "50.000"), entry("KEMBALI", "0")}},
        FooterCase{"negative_change_hidden", {{"total", 50000}, {"tunai", 40000}, {"kembali", -10000}},
                   {entry("TOTAL TAGIHAN", "50.000"), entry("Tunai", "40.000")}},
        FooterCase{"all_eight_entries", all_right_block_entries(),
                   {entry("Total Belanja", "100.000"), entry("PPN", "11.000"), entry("TOTAL TAGIHAN", "111.000"),
                    entry("Tunai", "50.000"), entry("Non-Tunai", "60.000"), entry("Poin", "1.000"),
                    entry("Hemat", "5.000"), entry("KEMBALI", "0")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InvoiceFormatRightLine, LabelAndAmountAreThirtyCharacters) {
  // The label is padded to 14, then ": ", then the amount right-aligned in 14, for 30 characters;
  // negative amounts keep the sign before the grouped digits.
  EXPECT_EQ(invoice::format_right_line("TOTAL TAGIHAN", 150000), "TOTAL TAGIHAN :        150.000");
  EXPECT_EQ(invoice::format_right_line("PPN", -5000), "PPN           :         -5.000");
  // Neither side is ever cut.
  EXPECT_EQ(invoice::format_right_line("A label longer than 14", 1e15), "A label longer than 14: 1.000.000.000.000.000");
}

// Heading lines: what is cut, upper-cased, defaulted and never cut.
struct HeadingCase {
  const char* name;
  Json fields;
  std::vector<std::string> lines;  // the three heading lines of page 1
};
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

class InvoiceHeading : public InvoiceTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(InvoiceHeading, ThreeLinesOfLeftCentreRight) {
  const HeadingCase& c = GetParam();
  const std::vector<PrintedPage> pages = pages_of(generate_invoice_bytes(c.fields));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pages[0].lines[i], c.lines[i]) << "heading line " << i + 1;
}

// The 13-character title centred in 26 columns, 6 + 13 + 7, as display() would produce.
const std::string kInvoiceTitle = blanks(6) + "I N V O I C E" + blanks(7);

INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceHeading,
    ::testing::Values(
        HeadingCase{"defaults",
                    Json::object(),
                    {blanks(27) + kInvoiceTitle + blanks(23) + "UMUM", blanks(80),
                     "Telp: -" + blanks(20) + blanks(26) + blanks(27)}},
        HeadingCase{"cut_to_26_then_upper_cased",
                    {{"toko", "toko serba ada sejahtera abadi"},
                     {"customer", "pelanggan dengan nama panjang"},
                     {"alamat", "Jl. Merdeka Barat No. 123456"},
                     {"customer_alamat", "Jl. Sudirman Kav. 52-53 Jakarta"},
                     {"customer_kota", "Kota Administrasi Jakarta Selatan"},
                     {"telepon", "021-555-0100 / 0812-3456-7890"}},
                    {"TOKO SERBA ADA SEJAHTERA A " + kInvoiceTitle + " PELANGGAN DENGAN NAMA PANJ",
                     "Jl. Merdeka Barat No. 1234 " + blanks(26) + " Jl. Sudirman Kav. 52-53 Ja",
                     "Telp: 021-555-0100 / 0812- " + blanks(26) + " Kota Administrasi Jakarta "}},
        HeadingCase{"null_texts_read_None",
                    {{"toko", nullptr}, {"customer", nullptr}, {"telepon", nullptr}},
                    {"NONE" + blanks(23) + kInvoiceTitle + blanks(23) + "NONE", blanks(80),
                     "Telp: None" + blanks(17) + blanks(26) + blanks(27)}},
        HeadingCase{"long_number_is_not_cut",
                    {{"noinvoice", "INV/2025/03/CABANG-UTARA/000123"}, {"tanggal", 20250309}},
                    {blanks(27) + kInvoiceTitle + blanks(23) + "UMUM",
                     blanks(27) + "INV/2025/03/CABANG-UTARA/000123" + blanks(27),
                     "Telp: -" + blanks(20) + blanks(9) + "20250309" + blanks(9) + blanks(27)}},
        HeadingCase{"numbers_as_field_text",
                    {{"noinvoice", 12.0}, {"tanggal", true}},
                    {blanks(27) + kInvoiceTitle + blanks(23) + "UMUM",
                     blanks(27) + blanks(11) + "12.0" + blanks(11) + blanks(27),
                     "Telp: -" + blanks(20) + blanks(11) + "True" + blanks(11) + blanks(27)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every listed failure ends the rendering with an exception and no bytes.
class InvoiceFailure : public InvoiceTest, public ::testing::WithParamInterface<FailureCase> {};

// The shared helper gets the generator and the case's request; the parameter name comes from the
// case's own name field.
TEST_P(InvoiceFailure, FailsAsAWhole) { testing::expect_fails_as_a_whole(generate_invoice_bytes, GetParam().data); }

// 46 items give two pages, so failures that depend on the page-numbered heading or on page 2 can
// be reached.
Json two_pages_with(const char* key, Json value) {
  Json data = {{"items", numbered_items(46)}};
  data[key] = std::move(value);
  return data;
}

// A single valid item with one field replaced, so any failure comes from that field alone.
Json item_with(const char* key, Json value) {
  Json item = {{"nama", "X"}, {"qty", 1}};
  item[key] = std::move(value);
  return {{"items", {item}}};
}

// Rejected: widths below 38, negative, huge, null, text that is not a number, decimal text (though
// 80.9 as a number passes), and arrays. Also rejected: a date that is null or a container, and a
// number that is null on one page (two pages read "None") or a container. Items of a number, text,
// object or true are refused; so are items that are text, non-zero numbers or lists. Bad qty,
// diskon or totals fields fail, as do malformed UTF-8 and a request that is not an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceFailure,
    ::testing::Values(
        FailureCase{"width_37", {{"printer_width", 37}}},
        FailureCase{"width_negative", {{"printer_width", -80}}},
        FailureCase{"width_absurd", {{"printer_width", 1000000000}}},
        FailureCase{"width_null", {{"printer_width", nullptr}}},
        FailureCase{"width_text", {{"printer_width", "lebar"}}},
        FailureCase{"width_decimal_text", {{"printer_width", "80.5"}}},
        FailureCase{"width_array", {{"printer_width", {80}}}},
        FailureCase{"date_null", {{"tanggal", nullptr}}},
        FailureCase{"date_array", {{"tanggal", {1, 2}}}},
        FailureCase{"date_object", {{"tanggal", {{"d", 1}}}}},
        FailureCase{"number_null_on_one_page", {{"noinvoice", nullptr}}},
        FailureCase{"number_array_on_one_page", {{"noinvoice", {1}}}},
        FailureCase{"number_object_on_two_pages", two_pages_with("noinvoice", {{"a", 1}})},
        FailureCase{"items_number", {{"items", 5}}},
        FailureCase{"items_text", {{"items", "abc"}}},
        FailureCase{"items_object", {{"items", {{"nama", "X"}}}}},
        FailureCase{"items_true", {{"items", true}}},
        FailureCase{"item_text", {{"items", {"Kopi"}}}},
        FailureCase{"item_number", {{"items", {{{"nama", "A"}}, 7}}}},
        FailureCase{"item_list", {{"items", {Json::array({1, 2})}}}},
        FailureCase{"qty_text", item_with("qty", "dua")},
        FailureCase{"qty_null", item_with("qty", nullptr)},
        FailureCase{"qty_list", item_with("qty", Json::array())},
        FailureCase{"discount_null", item_with("diskon", nullptr)},
        FailureCase{"discount_text", item_with("diskon", "banyak")},
        FailureCase{"bad_item_on_second_page", [] {
                      Json d = two_pages_with("noinvoice", "X");
                      // Index 45 is the 46th item, the only row on page 2, so the error is found
                      // only after page 1 has been laid out.
                      d["items"][45]["qty"] = "x";
                      return d;
                    }()},
        FailureCase{"total_null", {{"total", nullptr}}},
        FailureCase{"ppn_text", {{"ppn", "sebelas"}}},
        FailureCase{"total_diskon_null", {{"total_diskon", nullptr}}},
        FailureCase{"tunai_list", {{"tunai", {1}}}},
        FailureCase{"kartu_object", {{"kartu", {{"a", 1}}}}},
        FailureCase{"poin_null", {{"poin", nullptr}}},
        FailureCase{"kembali_text", {{"kembali", "x"}}},
        FailureCase{"lone_surrogate_in_name", item_with("nama", "Kopi \xED\xA0\x80")},
        FailureCase{"invalid_byte_in_shop", {{"toko", "Toko \xFF"}}},
        FailureCase{"not_an_object", Json::array({1, 2})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InvoiceToB, PassesUtf8AndRefusesEverythingElse) {
  // Valid multi-byte UTF-8 of two, three and four bytes must come back unchanged.
  EXPECT_EQ(invoice::to_b("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  // Each of these malformed byte strings must throw RenderError; the message prints the bytes so a
  // failing case can be identified.
  for (const std::string bad : {"\xED\xA0\x80", "a\xFF", "\xC0\x80", "x\xE2\x82"}) {
    EXPECT_THROW(invoice::to_b(bad), RenderError) << ::testing::PrintToString(bad);
  }
}

TEST_F(InvoiceTest, WidthSettingBelow38FailsWhenTheRequestGivesNone) {
  // A width setting of 30 is below the 38 minimum, but it only matters when the request itself has
  // no printer_width.
  settings::CFG.set(&settings::Settings::WIDTH_INVOICE, std::int64_t{30});
  EXPECT_THROW(generate_invoice_bytes(Json::object()), RenderError);
  EXPECT_NO_THROW(generate_invoice_bytes({{"printer_width", 80}}));
}

TEST_F(InvoiceTest, SettingsAreReadOnEveryCall) {
  // 16 items are one more than a HALF page holds but fit on one FULL page, so the page count shows
  // which paper setting was read.
  const Json data = {{"items", numbered_items(16)}};
  use_paper("HALF");
  EXPECT_EQ(pages_of(generate_invoice_bytes(data)).size(), 2u);
  use_paper("FULL");
  EXPECT_EQ(pages_of(generate_invoice_bytes(data)).size(), 1u);
}

}  // namespace
}  // namespace kirna::render
