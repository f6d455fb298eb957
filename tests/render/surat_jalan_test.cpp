/*
 * Tests generate_surat_jalan_bytes and surat_jalan::to_b: one byte-exact worked example, then
 * properties read from the command-free text lines that lines_of takes from the first page through
 * pages_of. Lines are addressed by position: the title, the "=" rule, four detail lines at 2 to 5,
 * the heads between two "-" rules, item rows from kFirstRow, the closing rule, Keterangan, and the
 * signature block at the end. The width comes from printer_width in the data when given, else from
 * WIDTH_INVOICE. Parameterized suites cover the draft status, the detail halves, row cuts per
 * width, empty item lists and data that must fail the whole note.
 */
#include "render/surat_jalan.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using text::Json;

class SuratJalanTest : public testing::DefaultSettingsTest {};

// A detail label: the name, blanks up to the colon in the twelfth place, a
// blank after it.
std::string label(const std::string& name) { return name + blanks(11 - name.size()) + ": "; }

// The note's text lines with the commands taken out.
std::vector<std::string> lines_of(const Json& data) {
  // Renders with the running fixture's settings; .at(0) throws if pages_of finds no page, which
  // fails the test.
  const std::string note = generate_surat_jalan_bytes(data);
  return pages_of(note).at(0).lines;
}

// Index of the first item row in lines_of(): title (1 or 2 lines), "=",
// four details, "-", heads, "-".
constexpr std::size_t kFirstRow = 9;

// No printer_width is given, so the width comes from the setting, and the 80-wide rules show it is
// 80 here. The right half of each detail line starts at column 40: label("DARI") is 13 characters,
// plus 12 for "Gudang Pusat" and 15 blanks makes 40.
TEST_F(SuratJalanTest, WorkedExampleIsByteExact) {
  const Json data = {{"dari_cabang", "Gudang Pusat"},
                     {"nobukti", "TRF-0001"},
                     {"tanggal", "09/03/2025"},
                     {"ke_cabang", "Cabang Timur"},
                     {"items", {{{"kode", "BRG-001"}, {"nama", "Kopi Bubuk 250gr"}, {"qty", 12}}}}};

  const std::string bold_on("\x1B" "E\x01", 3);
  const std::string bold_off("\x1B" "E\x00", 3);
  std::string want = std::string("\x1B@\x1BP\x1Bx\x01", 7);
  // The 19-character title is centred in 80: 61 blanks split into 30 on the left and 31 on the
  // right, the odd blank going right.
  want += bold_on + blanks(30) + "TANDA TERIMA BARANG" + blanks(31) + "\n" + bold_off;
  want += rep('=', 80) + "\n";
  want += label("DARI") + "Gudang Pusat" + blanks(15) + label("NO. BUKTI") + "TRF-0001\n";
  want += blanks(40) + label("TANGGAL") + "09/03/2025\n";
  want += blanks(40) + label("KEPADA") + "Cabang Timur\n";
  want += label("SOPIR") + "-" + blanks(26) + label("PLAT NOMOR") + "-\n";
  want += rep('-', 80) + "\n";
  // The heads fill 80 exactly: 14 + 40 + 4 + 3 + 7 + 3 + 9.
  want += bold_on + "NO " + "KODE" + blanks(7) + "NAMA BARANG" + blanks(29) + blanks(4) + "QTY" + " SATUAN" +
          blanks(3) + "CEK FISIK\n" + rep('-', 80) + "\n" + bold_off;
  want += "\x1BM";
  // An item row: number in 3, code padded to 13, name padded to 51, quantity right-aligned in 8
  // ("12" after 6 blanks), unit right-aligned in 8, then the check box, so the row runs past 80.
  want += "1  " + std::string("BRG-001") + blanks(6) + "Kopi Bubuk 250gr" + blanks(35) + blanks(6) + "12" +
          blanks(5) + "Pcs" + " (          )\n";
  want += "\x1BP" + rep('-', 80) + "\n";
  // Without keterangan the note reads "-".
  want += "Keterangan: -\n";
  want += "\n";
  // The three signature columns are 26 wide here, a third of 80 rounded down; at 136 they are 45.
  want += bold_on + "Pengirim" + blanks(18) + "Sopir" + blanks(21) + "Penerima\n" + bold_off;
  want += "\n\n\n\n";
  // With no createby the sender gets a dotted placeholder, with no sopir the driver gets "(-)",
  // and the receiver is dotted in every case here.
  want += "(.....................)" + blanks(3) + "(-)" + blanks(23) + "(..................)\n";
  want += "\x0C";

  // The whole output is compared, so any change in commands, padding or order fails here.
  EXPECT_EQ(generate_surat_jalan_bytes(data), want);
}

// The status to send, whether to leave the field out, and whether a draft is expected.
struct DraftCase {
  Json status;  // null Json with omit: no status field
  bool omit;
  bool draft;
};
// Prints "absent" for an omitted field so the null and absent cases stay apart in the test output.
void PrintTo(const DraftCase& c, std::ostream* os) { *os << (c.omit ? "absent" : c.status.dump()); }

class SuratJalanDraft : public SuratJalanTest, public ::testing::WithParamInterface<DraftCase> {};

// Only the word draft in any letter case counts: a trailing blank, another word or null does not.
TEST_P(SuratJalanDraft, DraftStatusInAnyCaseAddsTitleAndBanner) {
  const DraftCase& c = GetParam();
  Json data = {{"keterangan", "Stok opname"}, {"items", Json::array()}};
  // Setting the field only when it is not omitted is what separates an explicit null from no field
  // at all.
  if (!c.omit) data["status"] = c.status;
  const std::vector<std::string> lines = lines_of(data);
  // The Keterangan line is searched for because the draft title's second line moves everything
  // below it down by one.
  const auto keterangan = std::find(lines.begin(), lines.end(), "Keterangan: Stok opname");
  ASSERT_NE(keterangan, lines.end());
  if (c.draft) {
    // The draft title takes two lines, each centred in 80 with the odd blank on the right: 31 + 17
    // + 32 and 22 + 35 + 23.
    EXPECT_EQ(lines[0], blanks(31) + "*** D R A F T ***" + blanks(32));
    EXPECT_EQ(lines[1], blanks(22) + "TANDA TERIMA BARANG (BELUM DIKIRIM)" + blanks(23));
    // The banner follows Keterangan directly, centred as 24 + 32 + 24, and a blank line follows
    // it.
    EXPECT_EQ(*(keterangan + 1), blanks(24) + "** DRAFT - STOK BELUM BERUBAH **" + blanks(24));
    EXPECT_EQ(*(keterangan + 2), "");
  } else {
    EXPECT_EQ(lines[0], blanks(30) + "TANDA TERIMA BARANG" + blanks(31));
    // Without a draft the title is one line and the rule comes next.
    EXPECT_EQ(lines[1], rep('=', 80));
    EXPECT_EQ(*(keterangan + 1), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SuratJalanDraft,
                         ::testing::Values(DraftCase{"DRAFT", false, true}, DraftCase{"draft", false, true},
                                           DraftCase{"dRaFt", false, true}, DraftCase{"DRAFT ", false, false},
                                           DraftCase{"DIKIRIM", false, false}, DraftCase{nullptr, false, false},
                                           DraftCase{nullptr, true, false}));

// The case name for gtest, the data to render and the four detail lines expected.
struct DetailCase {
  const char* name;
  Json fields;
  std::vector<std::string> lines;  // the four detail lines
};
void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }

class SuratJalanDetails : public SuratJalanTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(SuratJalanDetails, LeftHalfIsPaddedNeverCut) {
  const DetailCase& c = GetParam();
  const std::vector<std::string> lines = lines_of(c.fields);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[2 + i], c.lines[i]) << "detail line " << i + 1;
}

// Label plus this value is 13 + 37 = 50, past the half at 40, so the right part follows it with no
// gap.
const std::string kLongBranch = "Gudang Distribusi Regional Jawa Barat";  // 37 characters

// Absent values leave the left half blank, with SOPIR and PLAT NOMOR showing "-"; dari_alamat,
// even when null, puts ALAMAT on line two; a value of 27 fills the half exactly (13 + 27 = 40); a
// null value reads "None" where an absent one reads blank or "-".
INSTANTIATE_TEST_SUITE_P(
    Cases, SuratJalanDetails,
    ::testing::Values(
        DetailCase{"defaults",
                   Json::object(),
                   {label("DARI") + blanks(27) + label("NO. BUKTI"), blanks(40) + label("TANGGAL"),
                    blanks(40) + label("KEPADA"), label("SOPIR") + "-" + blanks(26) + label("PLAT NOMOR") + "-"}},
        DetailCase{"address_fills_line_two",
                   {{"dari_alamat", "Jl. Gatot Subroto 1"}, {"tanggal", "2025-03-09"}},
                   {label("DARI") + blanks(27) + label("NO. BUKTI"),
                    label("ALAMAT") + "Jl. Gatot Subroto 1" + blanks(8) + label("TANGGAL") + "2025-03-09",
                    blanks(40) + label("KEPADA"), label("SOPIR") + "-" + blanks(26) + label("PLAT NOMOR") + "-"}},
        DetailCase{"long_value_pushes_right_part",
                   {{"dari_cabang", kLongBranch}, {"nobukti", "TRF-9"}, {"sopir", "Budi"}, {"plat", "B 1234 XY"}},
                   {label("DARI") + kLongBranch + label("NO. BUKTI") + "TRF-9", blanks(40) + label("TANGGAL"),
                    blanks(40) + label("KEPADA"), label("SOPIR") + "Budi" + blanks(23) + label("PLAT NOMOR") + "B 1234 XY"}},
        DetailCase{"exactly_half_has_no_gap",
                   {{"dari_cabang", kLongBranch.substr(0, 27)}},
                   {label("DARI") + kLongBranch.substr(0, 27) + label("NO. BUKTI"), blanks(40) + label("TANGGAL"),
                    blanks(40) + label("KEPADA"), label("SOPIR") + "-" + blanks(26) + label("PLAT NOMOR") + "-"}},
        DetailCase{"null_values_read_None",
                   {{"dari_alamat", nullptr}, {"sopir", nullptr}, {"ke_cabang", nullptr}},
                   {label("DARI") + blanks(27) + label("NO. BUKTI"),
                    label("ALAMAT") + "None" + blanks(23) + label("TANGGAL"), blanks(40) + label("KEPADA") + "None",
                    label("SOPIR") + "None" + blanks(23) + label("PLAT NOMOR") + "-"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Item rows and their cuts at several widths.
struct RowCase {
  const char* name;
  std::int64_t width;
  Json item;
  std::string row;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class SuratJalanRows : public SuratJalanTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SuratJalanRows, CutsKeepOneBlankBesideTheNeighbour) {
  const RowCase& c = GetParam();
  // printer_width in the data sets the width for this note alone; the setting is not touched.
  const std::vector<std::string> lines = lines_of({{"printer_width", c.width}, {"items", {c.item}}});
  // With a one-line title the first row sits at kFirstRow, 9.
  EXPECT_EQ(lines[kFirstRow], c.row);
}

// The check box, 13 characters at every width in these cases.
const std::string kBox = " (          )";

// Each column is cut to its width less one, so a blank stays before the next: code to 12 of 13,
// unit to 7 of 8 ("Kilogra"), name to 50 of 51 at 80, 2 of 3 at 40, 117 of 118 at 136. The
// quantity is never cut: 1234567 prints as "1.23457e+06", 11 characters, overrunning its 8 with no
// blank before it. The text quantity "2.5" prints as it stands, null texts read "None", and each
// of the four non-UTF-8 bytes becomes one "?".
INSTANTIATE_TEST_SUITE_P(
    Cases, SuratJalanRows,
    ::testing::Values(
        RowCase{"empty_object_prints_defaults", 80, Json::object(),
                "1  " + blanks(13) + blanks(51) + blanks(7) + "0" + blanks(5) + "Pcs" + kBox},
        RowCase{"code_and_unit_cut",
                80,
                {{"kode", "ABCDEFGHIJKLMNOPQRST"}, {"satuan", "Kilogramnya"}, {"qty", "2.5"}, {"nama", "Gula"}},
                "1  ABCDEFGHIJKL " + std::string("Gula") + blanks(47) + blanks(5) + "2.5" + " Kilogra" + kBox},
        RowCase{"quantity_never_cut",
                80,
                {{"qty", 1234567}, {"satuan", "Pcs"}},
                "1  " + blanks(13) + blanks(51) + "1.23457e+06" + blanks(5) + "Pcs" + kBox},
        RowCase{"name_cut_to_column_less_one", 80, {{"nama", rep('N', 60)}},
                "1  " + blanks(13) + rep('N', 50) + " " + blanks(7) + "0" + blanks(5) + "Pcs" + kBox},
        RowCase{"narrowest_width_cuts_names_to_two", 40, {{"nama", "Kopi"}, {"qty", 1}},
                "1  " + blanks(13) + "Ko " + blanks(7) + "1" + blanks(5) + "Pcs" + kBox},
        RowCase{"wide_carriage", 136, {{"nama", rep('N', 130)}, {"qty", 3}},
                "1  " + blanks(13) + rep('N', 117) + " " + blanks(7) + "3" + blanks(5) + "Pcs" + kBox},
        RowCase{"null_texts_read_None", 80, {{"kode", nullptr}, {"nama", nullptr}, {"satuan", nullptr}},
                "1  None" + blanks(9) + "None" + blanks(47) + blanks(7) + "0" + blanks(4) + "None" + kBox},
        RowCase{"bytes_that_are_not_utf8_become_question_marks", 80, {{"nama", "Kopi \xFF\xED\xA0\x80"}},
                "1  " + blanks(13) + "Kopi ????" + blanks(42) + blanks(7) + "0" + blanks(5) + "Pcs" + kBox}),
    [](const auto& info) { return std::string(info.param.name); });

// At 40 the heads are not cut: they run to 51 characters while the rule under them is 40.
TEST_F(SuratJalanTest, HeadsLineAtTheNarrowestWidthOverflows) {
  const std::vector<std::string> lines = lines_of({{"printer_width", 40}});
  EXPECT_EQ(lines[7], "NO KODE       NAMA BARANG    QTY SATUAN   CEK FISIK");
  EXPECT_EQ(lines[7].size(), 51u);
  EXPECT_EQ(lines[8], rep('-', 40));
}

TEST_F(SuratJalanTest, WidthComesFromTheSettingWhenTheRequestHasNone) {
  // The request names no width, so WIDTH_INVOICE, set here to 136, rules the whole note.
  settings::CFG.set(&settings::Settings::WIDTH_INVOICE, std::int64_t{136});
  const std::vector<std::string> lines = lines_of({{"sopir", "Budi"}, {"createby", "Admin Gudang"}});
  EXPECT_EQ(lines[1], rep('=', 136));
  // The right half starts at 68, half of 136: 13 for the label plus 4 for "Budi" leaves 51 blanks.
  EXPECT_EQ(lines[5], label("SOPIR") + "Budi" + blanks(68 - 17) + label("PLAT NOMOR") + "-");
  // Six lines from the end are the signature heads; four blank lines and the names line follow. At
  // 136 each column is 45 wide.
  EXPECT_EQ(lines[lines.size() - 6], "Pengirim" + blanks(37) + "Sopir" + blanks(40) + "Penerima");
  EXPECT_EQ(lines.back(), "(Admin Gudang)" + blanks(31) + "(Budi)" + blanks(39) + "(..................)");
}

struct NoRowsCase {
  Json items;
  bool omit;
};
void PrintTo(const NoRowsCase& c, std::ostream* os) { *os << (c.omit ? "absent" : c.items.dump()); }

class SuratJalanNoRows : public SuratJalanTest, public ::testing::WithParamInterface<NoRowsCase> {};

TEST_P(SuratJalanNoRows, HeadsRuleThenClosingRule) {
  Json data = {{"keterangan", "Kosong"}};
  // Each case is a value that reads as no rows; items "abc" or a non-empty object instead fail the
  // note.
  if (!GetParam().omit) data["items"] = GetParam().items;
  const std::vector<std::string> lines = lines_of(data);
  // With no rows the rule under the heads is followed at once by the closing rule.
  EXPECT_EQ(lines[kFirstRow - 1], rep('-', 80));
  EXPECT_EQ(lines[kFirstRow], rep('-', 80));
  EXPECT_EQ(lines[kFirstRow + 1], "Keterangan: Kosong");
}

INSTANTIATE_TEST_SUITE_P(Cases, SuratJalanNoRows,
                         ::testing::Values(NoRowsCase{Json::array(), false}, NoRowsCase{"", false},
                                           NoRowsCase{Json::object(), false}, NoRowsCase{nullptr, true}));

TEST_F(SuratJalanTest, OneFormFeedAtTheEndHoweverManyItems) {
  // With 0, 1 or 70 items the note has one form feed, as its last byte, and all 70 rows are read
  // from the first page.
  for (int count : {0, 1, 70}) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) items.push_back({{"kode", "K" + std::to_string(i)}, {"qty", i}});
    const std::string note = generate_surat_jalan_bytes({{"items", items}});
    EXPECT_EQ(std::count(note.begin(), note.end(), '\x0C'), 1) << count << " items";
    EXPECT_EQ(note.back(), '\x0C') << count << " items";
    const std::vector<std::string> lines = pages_of(note).at(0).lines;
    for (int i = 0; i < count; ++i) {
      // The first 16 characters of each row: the 1-based number left-aligned in 3, then the code
      // "K<i>" padded to 13.
      EXPECT_EQ(lines[kFirstRow + i].substr(0, 3 + 13), testing::blanks(0) + std::to_string(i + 1) +
                                                            blanks(3 - std::to_string(i + 1).size()) + "K" +
                                                            std::to_string(i) + blanks(12 - std::to_string(i).size()));
    }
  }
}

// The label_* fields replace the three heads; createby and sopir fill the sender and driver names,
// while the receiver stays dotted.
TEST_F(SuratJalanTest, SignatureNamesUseCreatorAndDriver) {
  const std::vector<std::string> lines =
      lines_of({{"createby", "Rina"}, {"sopir", "Joko"}, {"label_pengirim", "Dikirim"},
                {"label_sopir", "Supir"}, {"label_penerima", "Diterima"}});
  // Columns of 26 at width 80: "Dikirim" is 7 characters plus 19 blanks.
  EXPECT_EQ(lines[lines.size() - 6], "Dikirim" + blanks(19) + "Supir" + blanks(21) + "Diterima");
  for (std::size_t i = lines.size() - 5; i < lines.size() - 1; ++i) EXPECT_EQ(lines[i], "");
  EXPECT_EQ(lines.back(), "(Rina)" + blanks(20) + "(Joko)" + blanks(20) + "(..................)");
}

// Valid UTF-8 passes unchanged, and each byte the function refuses becomes its own "?": one lone
// byte gives one, the three bytes before "x" give three, the two trailing bytes give two, and in
// the last case the first two bytes give two marks while the valid pair after them passes.
TEST(SuratJalanToB, BadBytesBecomeQuestionMarksGoodTextPasses) {
  const struct {
    std::string in, out;
  } cases[] = {{"abc", "abc"},
               {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
               {"a\xFF" "b", "a?b"},
               {"\xED\xA0\x80x", "???x"},
               {"x\xE2\x82", "x??"},
               {"\xC0\xAF\xC3\xA9", "??\xC3\xA9"}};
  // PrintToString shows the input escaped when a case fails.
  for (const auto& c : cases) EXPECT_EQ(surat_jalan::to_b(c.in), c.out) << ::testing::PrintToString(c.in);
}

// Reuses the shared FailureCase and expect_fails_as_a_whole for the surat jalan renderer.
class SuratJalanFailure : public SuratJalanTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SuratJalanFailure, FailsAsAWhole) {
  testing::expect_fails_as_a_whole(generate_surat_jalan_bytes, GetParam().data);
}

// Width 39 is one under the surat jalan minimum of 40, and a null or text width fails rather than
// falling back to the setting. Items that are null, a number, a word or a non-empty object fail,
// as does any entry that is not an object; a quantity may not be null, a word or a list, and the
// data itself must be an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuratJalanFailure,
    ::testing::Values(FailureCase{"width_39", {{"printer_width", 39}}},
                      FailureCase{"width_absurd", {{"printer_width", 5000000}}},
                      FailureCase{"width_null", {{"printer_width", nullptr}}},
                      FailureCase{"width_text", {{"printer_width", "delapan puluh"}}},
                      FailureCase{"items_null", {{"items", nullptr}}},
                      FailureCase{"items_zero", {{"items", 0}}},
                      FailureCase{"items_text", {{"items", "abc"}}},
                      FailureCase{"items_object", {{"items", {{"kode", "A"}}}}},
                      FailureCase{"item_null", {{"items", {nullptr}}}},
                      FailureCase{"item_text", {{"items", {{{"kode", "A"}}, "B"}}}},
                      FailureCase{"item_number", {{"items", {5}}}},
                      FailureCase{"qty_null", {{"items", {{{"qty", nullptr}}}}}},
                      FailureCase{"qty_text", {{"items", {{{"qty", "dua belas"}}}}}},
                      FailureCase{"qty_list", {{"items", {{{"qty", {1}}}}}}},
                      FailureCase{"not_an_object", "surat jalan"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kirna::render
