// The restaurant printer table: row normalisation, the accepted file forms,
// the written form, the migration, the mirror into the settings, the alias
// rules and the mode of use.
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/printer_table.h"
#include "settings_fixture.h"

namespace kirna::settings {
namespace {

using nlohmann::json;
using testing::SettingsDirTest;

// Builds an expected row with the normaliser's defaults of 48 characters and enabled.
PrinterRow row(std::string alias, std::string printer, std::int64_t cpl = 48, bool enabled = true) {
  return PrinterRow{std::move(alias), std::move(printer), cpl, enabled};
}

struct NormCase {
  const char* name;
  json input;
  PrinterRow expected;
};

// For cpl, the number 0 counts as empty and gives 48, but the text "0" reads as 0 and clamps up to
// 24. The number 40.9 truncates to 40, while the text "40.9" is unreadable and gives 48. true
// reads as 1 and clamps to 24. 1e30 clamps to 64, and text beyond 64 bits clamps to 24 instead of
// failing.
class NormRowTest : public ::testing::TestWithParam<NormCase> {};

// norm_row turns any JSON value into a complete row and never rejects one.
TEST_P(NormRowTest, GivesACompleteRow) { EXPECT_EQ(norm_row(GetParam().input), GetParam().expected); }

// alias is trimmed and lowered, printer only trimmed. A non-object gives an empty row, false-like
// values give empty text, and other scalars give their text, with true written as True. For
// enabled, the text "false" is true because it is non-empty text.
INSTANTIATE_TEST_SUITE_P(
    Rows, NormRowTest,
    ::testing::Values(
        NormCase{"trims_and_lowers", json{{"alias", " Dapur "}, {"printer", "  EPSON Dapur  "}, {"cpl", "40"}},
                 row("dapur", "EPSON Dapur", 40)},
        NormCase{"not_an_object", json::array({1, 2}), row("", "")},
        NormCase{"empty_values_give_empty_text", json{{"alias", 0}, {"printer", nullptr}}, row("", "")},
        NormCase{"other_values_as_field_text", json{{"alias", 12}, {"printer", true}}, row("12", "True")},
        // cpl: empty -> 48, unreadable -> 48, then clamped to 24..64.
        NormCase{"cpl_absent", json{{"printer", "P"}}, row("", "P", 48)},
        NormCase{"cpl_100", json{{"cpl", 100}}, row("", "", 64)},
        NormCase{"cpl_10", json{{"cpl", 10}}, row("", "", 24)},
        NormCase{"cpl_number_0", json{{"cpl", 0}}, row("", "", 48)},
        NormCase{"cpl_text_0", json{{"cpl", "0"}}, row("", "", 24)},
        NormCase{"cpl_number_40_9", json{{"cpl", 40.9}}, row("", "", 40)},
        NormCase{"cpl_text_40_9", json{{"cpl", "40.9"}}, row("", "", 48)},
        NormCase{"cpl_true", json{{"cpl", true}}, row("", "", 24)},
        NormCase{"cpl_empty_text", json{{"cpl", ""}}, row("", "", 48)},
        NormCase{"cpl_array", json{{"cpl", json::array({32})}}, row("", "", 48)},
        NormCase{"cpl_huge_number", json{{"cpl", 1e30}}, row("", "", 64)},
        NormCase{"cpl_huge_negative_text", json{{"cpl", "-99999999999999999999"}}, row("", "", 24)},
        // enabled: absent -> true, otherwise the value's truth.
        NormCase{"enabled_text_false", json{{"enabled", "false"}}, row("", "", 48, true)},
        NormCase{"enabled_0", json{{"enabled", 0}}, row("", "", 48, false)},
        NormCase{"enabled_null", json{{"enabled", nullptr}}, row("", "", 48, false)},
        NormCase{"enabled_empty_object", json{{"enabled", json::object()}}, row("", "", 48, false)},
        NormCase{"enabled_1", json{{"enabled", 1}}, row("", "", 48, true)}),
    [](const auto& info) { return std::string(info.param.name); });

// skip is the index of the row being edited, so that row's own alias is not counted as a
// duplicate.
struct AliasCase {
  const char* name;
  std::string alias;
  std::optional<std::size_t> skip;
  std::string expected;
};

class AliasErrorTest : public ::testing::TestWithParam<AliasCase> {};

TEST_P(AliasErrorTest, ChecksPatternReservedAndDuplicates) {
  const PrinterTable rows = {row("bar", "B"), row("pesanan", "P"), row("dapur", "D")};
  EXPECT_EQ(alias_error(GetParam().alias, rows, GetParam().skip), GetParam().expected);
}

// Every pattern failure shares this one message.
const std::string kPatternMessage =
    "Alias hanya huruf kecil, angka, - dan _ (maks 32), diawali huruf/angka. Contoh: dapur, bar, pesanan";

// An alias must be lowercase ASCII letters, digits, - and _, from 1 to 32 characters, starting
// with a letter or digit. The trailing newline case shows that the whole string must match. kasir
// and invoice are reserved, each with its own message. The duplicate check covers every row except
// skip.
INSTANTIATE_TEST_SUITE_P(
    Aliases, AliasErrorTest,
    ::testing::Values(AliasCase{"new_alias", "grill", std::nullopt, ""},
                      AliasCase{"digits_dash_underscore", "2nd_bar-b", std::nullopt, ""},
                      AliasCase{"thirty_two_chars", std::string(32, 'a'), std::nullopt, ""},
                      AliasCase{"thirty_three_chars", std::string(33, 'a'), std::nullopt, kPatternMessage},
                      AliasCase{"empty", "", std::nullopt, kPatternMessage},
                      AliasCase{"starts_with_dash", "-bar", std::nullopt, kPatternMessage},
                      AliasCase{"upper_case", "Bar2", std::nullopt, kPatternMessage},
                      AliasCase{"blank_inside", "bar 2", std::nullopt, kPatternMessage},
                      AliasCase{"non_ascii_letter", "café", std::nullopt, kPatternMessage},
                      AliasCase{"trailing_newline", "grill\n", std::nullopt, kPatternMessage},
                      AliasCase{"reserved_kasir", "kasir", std::nullopt,
                                "Alias \"kasir\" sudah dipakai kolom Printer Struk di atas."},
                      AliasCase{"reserved_invoice", "invoice", std::nullopt,
                                "Alias \"invoice\" sudah dipakai kolom Printer Invoice di atas."},
                      AliasCase{"duplicate", "dapur", std::nullopt, "Alias \"dapur\" sudah ada di daftar."},
                      AliasCase{"duplicate_is_the_edited_row", "dapur", 2, ""},
                      AliasCase{"duplicate_of_another_row", "bar", 2, "Alias \"bar\" sudah ada di daftar."}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading an existing printers.json. PrinterDapur is set throughout so the
// fallback to the settings row is visible.
struct LoadCase {
  const char* name;
  std::string file;
  PrinterTable expected;
  // true means the file must be rejected with the unreadable error and the settings fallback used.
  bool unreadable = false;
};

class LoadPrintersTest : public SettingsDirTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadPrintersTest, KeepsValidRowsOrFallsBack) {
  const LoadCase& c = GetParam();
  write("printers.json", c.file);
  // Both settings are set so that a rejected file falls back to one dapur row built from them,
  // width 30 kept.
  CFG.set(&Settings::PRINTER_DAPUR, std::string("Old Kitchen"));
  CFG.set(&Settings::WIDTH_DAPUR, std::int64_t{30});

  load_printers();

  EXPECT_EQ(*resto_printers(), c.expected);
  const std::string error = printers_file_error();
  if (c.unreadable) {
    // The error is a fixed prefix followed by a reason, never the prefix alone.
    EXPECT_TRUE(error.starts_with("printers.json tidak terbaca: ")) << error;
    EXPECT_GT(error.size(), std::string("printers.json tidak terbaca: ").size());
  } else {
    EXPECT_EQ(error, "");
  }
  // A load never rewrites printers.json and never creates config.ini, even when it falls back.
  EXPECT_EQ(read("printers.json"), c.file);  // a load never rewrites the file
  EXPECT_FALSE(exists("config.ini"));
}

const PrinterTable kSettingsRow = {row("dapur", "Old Kitchen", 30)};

// A file with one row "bar" -> "Bar" whose member `key` is `depth` arrays
// one inside the other.
std::string nested_row(const std::string& key, std::size_t depth) {
  // Nested empty arrays, one inside the next, as deep as depth.
  const std::string value = std::string(depth, '[') + std::string(depth, ']');
  if (key == "alias") return R"({"printers": [{"printer": "Bar", "alias": )" + value + "}]}";
  if (key == "printer") return R"({"printers": [{"alias": "bar", "printer": )" + value + "}]}";
  // Any other key carries the nesting under its own name in an otherwise usable row.
  return R"({"printers": [{"alias": "bar", "printer": "Bar", ")" + key + "\": " + value + "}]}";
}

// An object with a printers array, or a bare array, is accepted. An object whose printers is
// missing, text or an object gives an empty table with no error. Rows are dropped when they are
// not objects, when the lowered alias fails the pattern or is reserved, when a later row repeats
// an earlier alias, or when the printer is missing or blank. 509 nested arrays plus the three
// outer levels reach the limit, and 510 goes past it. A printer integer beyond 64 bits keeps its
// digits as text, while its cpl clamps to 64.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPrintersTest,
    ::testing::Values(
        LoadCase{"object_with_printers",
                 R"({"version": 1, "printers": [{"alias": " Dapur ", "printer": " Kitchen ", "cpl": "40"},
                    {"alias": "bar", "printer": "Bar", "cpl": 32, "enabled": false}]})",
                 {row("dapur", "Kitchen", 40), row("bar", "Bar", 32, false)}},
        LoadCase{"bare_array", R"([{"alias": "bar", "printer": "Bar"}])", {row("bar", "Bar")}},
        LoadCase{"object_without_printers", R"({"version": 1})", {}},
        LoadCase{"printers_is_text", R"({"printers": "dapur"})", {}},
        LoadCase{"printers_is_object", R"({"printers": {"alias": "bar", "printer": "Bar"}})", {}},
        LoadCase{"drops_unusable_rows",
                 R"({"printers": [
                      {"alias": "bar", "printer": "Bar 1"},
                      {"alias": "bar", "printer": "Bar 2"},
                      {"alias": "kasir", "printer": "K"},
                      {"alias": "Invoice", "printer": "I"},
                      {"alias": "meja 1", "printer": "M"},
                      {"alias": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "printer": "33"},
                      {"alias": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "printer": "32"},
                      {"alias": "grill"},
                      {"alias": "teh", "printer": "   "},
                      "pesanan", 5, null,
                      {"alias": "UTF8", "printer": "Dapur Café"}]})",
                 {row("bar", "Bar 1"), row(std::string(32, 'a'), "32"), row("utf8", "Dapur Café")}},
        LoadCase{"printers_null", R"({"printers": null})", kSettingsRow, true},
        LoadCase{"bare_number", "7", kSettingsRow, true},
        LoadCase{"empty_file", "", kSettingsRow, true},
        LoadCase{"not_json", "printers: dapur", kSettingsRow, true},
        LoadCase{"invalid_utf8", "{\"printers\": [{\"alias\": \"bar\", \"printer\": \"B\xE9\"}]}", kSettingsRow,
                 true},
        LoadCase{"byte_order_mark", "\xEF\xBB\xBF{\"printers\": []}", kSettingsRow, true},
        // Nesting: the object, the list and the row are three levels.
        LoadCase{"alias_nested_60000_deep", nested_row("alias", 60000), kSettingsRow, true},
        LoadCase{"printer_nested_60000_deep", nested_row("printer", 60000), kSettingsRow, true},
        LoadCase{"member_nested_one_past_the_limit", nested_row("note", 510), kSettingsRow, true},
        LoadCase{"member_nested_to_the_limit", nested_row("note", 509), {row("bar", "Bar")}},
        // Integers beyond 64 bits keep their digits.
        LoadCase{"huge_integer_printer",
                 R"({"printers": [{"alias": "bar", "printer": 99999999999999999999, "cpl": 100000000000000000000}]})",
                 {row("bar", "99999999999999999999", 64)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason names the 512-level limit. With no PrinterDapur set, the fallback is an empty table.
TEST_F(SettingsDirTest, NestingPastTheLimitIsReportedAsTheReason) {
  write("printers.json", nested_row("alias", 60000));
  load_printers();
  EXPECT_EQ(printers_file_error(), "printers.json tidak terbaca: JSON bersarang lebih dari 512 tingkat");
  EXPECT_TRUE(resto_printers()->empty());
}

// A rejected file replaces the table already in memory instead of keeping it.
TEST_F(SettingsDirTest, UnreadableFileWithoutKitchenPrinterGivesEmptyTable) {
  write("printers.json", "{");
  set_resto_printers({row("bar", "Bar")});
  load_printers();
  EXPECT_TRUE(resto_printers()->empty());
  EXPECT_NE(printers_file_error(), "");

  // The next load of a good file clears the error.
  write("printers.json", "[]");
  // A good file, even an empty list, clears the earlier error.
  load_printers();
  EXPECT_EQ(printers_file_error(), "");
}

// A read failure is turned into the error text and the settings fallback, not an exception.
TEST_F(SettingsDirTest, FileThatCannotBeReadIsReportedNotThrown) {
  std::filesystem::create_directory(path("printers.json"));
  CFG.set(&Settings::PRINTER_DAPUR, std::string("Kitchen"));
  EXPECT_NO_THROW(load_printers());
  EXPECT_EQ(*resto_printers(), PrinterTable{row("dapur", "Kitchen")});
  EXPECT_TRUE(printers_file_error().starts_with("printers.json tidak terbaca: ")) << printers_file_error();
}

// With no printers.json, a set PrinterDapur is migrated. Its width of 100 clamps to 64, the row is
// written in the fixed CRLF form, and the clamped width is mirrored back into WidthDapur and saved
// in config.ini.
TEST_F(SettingsDirTest, MigratesTheKitchenPrinterWhenNoFileExists) {
  CFG.set(&Settings::PRINTER_DAPUR, std::string("Kitchen"));
  CFG.set(&Settings::WIDTH_DAPUR, std::int64_t{100});

  load_printers();

  EXPECT_EQ(*resto_printers(), PrinterTable{row("dapur", "Kitchen", 64)});
  EXPECT_EQ(read("printers.json"),
            "{\r\n  \"version\": 1,\r\n  \"printers\": [\r\n    {\r\n      \"alias\": \"dapur\",\r\n"
            "      \"printer\": \"Kitchen\",\r\n      \"cpl\": 64,\r\n      \"enabled\": true\r\n    }\r\n  ]\r\n}");
  EXPECT_EQ(CFG.get(&Settings::WIDTH_DAPUR), 64);
  EXPECT_NE(read("config.ini").find("\r\nwidthdapur = 64\r\n"), std::string::npos);
}

// With nothing to migrate, neither file is created.
TEST_F(SettingsDirTest, NoFileAndNoKitchenPrinterWritesNothing) {
  load_printers();
  EXPECT_TRUE(resto_printers()->empty());
  EXPECT_FALSE(exists("printers.json"));
  EXPECT_FALSE(exists("config.ini"));
}

// A migration that cannot be written still leaves the row in memory, records no file error, and
// leaves printers.json absent.
TEST_F(SettingsDirTest, FailedMigrationKeepsTheRowInMemory) {
  std::filesystem::create_directory(path("printers.json.tmp"));
  CFG.set(&Settings::PRINTER_DAPUR, std::string("Kitchen"));

  load_printers();

  EXPECT_EQ(*resto_printers(), PrinterTable{row("dapur", "Kitchen")});
  EXPECT_EQ(printers_file_error(), "");
  EXPECT_FALSE(exists("printers.json"));
}

// The form uses a two-space indent, CRLF line ends and no final newline, with keys in the order
// alias, printer, cpl, enabled. Quotes, backslashes and tabs are escaped, and non-ASCII text is
// written as it is.
TEST(PrintersFileText, WritesTheExactForm) {
  EXPECT_EQ(printers_file_text({}), "{\r\n  \"version\": 1,\r\n  \"printers\": []\r\n}");
  EXPECT_EQ(printers_file_text({row("bar", "Bar \"Utama\" \\\\srv\tQ", 32, false), row("dapur", "Dapur Café")}),
            "{\r\n"
            "  \"version\": 1,\r\n"
            "  \"printers\": [\r\n"
            "    {\r\n"
            "      \"alias\": \"bar\",\r\n"
            "      \"printer\": \"Bar \\\"Utama\\\" \\\\\\\\srv\\tQ\",\r\n"
            "      \"cpl\": 32,\r\n"
            "      \"enabled\": false\r\n"
            "    },\r\n"
            "    {\r\n"
            "      \"alias\": \"dapur\",\r\n"
            "      \"printer\": \"Dapur Café\",\r\n"
            "      \"cpl\": 48,\r\n"
            "      \"enabled\": true\r\n"
            "    }\r\n"
            "  ]\r\n"
            "}");
}

// save_printers normalises each row but keeps duplicates, reserved aliases and empty printers. The
// next load drops them and keeps only the first bar.
TEST_F(SettingsDirTest, SaveNormalisesWithoutValidatingAndLoadsBack) {
  const std::vector<json> rows = {json{{"alias", " BAR "}, {"printer", " Bar "}, {"cpl", 100}},
                                  json{{"alias", "bar"}, {"printer", "Second"}},
                                  json{{"alias", "kasir"}, {"printer", ""}}};
  save_printers(rows);

  const PrinterTable saved = {row("bar", "Bar", 64), row("bar", "Second"), row("kasir", "")};
  EXPECT_EQ(*resto_printers(), saved);
  EXPECT_EQ(read("printers.json"), printers_file_text(saved));
  EXPECT_FALSE(exists("printers.json.tmp"));

  load_printers();  // the load applies the rules the save skipped
  EXPECT_EQ(*resto_printers(), PrinterTable{row("bar", "Bar", 64)});
}

struct MirrorCase {
  const char* name;
  PrinterTable rows;
  std::string printer_dapur;
  std::int64_t width_dapur;
};

class SaveMirrorTest : public SettingsDirTest, public ::testing::WithParamInterface<MirrorCase> {};

// A save mirrors the first enabled row with alias dapur into PrinterDapur and WidthDapur and
// writes config.ini. With no such row, PrinterDapur is cleared while WidthDapur keeps its value.
TEST_P(SaveMirrorTest, MirrorsFirstEnabledDapurIntoSettings) {
  CFG.set(&Settings::PRINTER_DAPUR, std::string("Before"));
  CFG.set(&Settings::WIDTH_DAPUR, std::int64_t{40});

  save_printers(GetParam().rows);

  EXPECT_EQ(CFG.get(&Settings::PRINTER_DAPUR), GetParam().printer_dapur);
  EXPECT_EQ(CFG.get(&Settings::WIDTH_DAPUR), GetParam().width_dapur);
  EXPECT_NE(read("config.ini").find("\r\nprinterdapur = " + GetParam().printer_dapur + "\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SaveMirrorTest,
    ::testing::Values(MirrorCase{"enabled_dapur", {row("bar", "B", 60), row("dapur", "Kitchen", 32)}, "Kitchen", 32},
                      MirrorCase{"only_dapur_disabled", {row("dapur", "Kitchen", 32, false)}, "", 40},
                      MirrorCase{"first_enabled_dapur_wins",
                                 {row("dapur", "Off", 24, false), row("dapur", "On", 56), row("dapur", "Late", 30)},
                                 "On",
                                 56},
                      MirrorCase{"empty_table", {}, "", 40}),
    [](const auto& info) { return std::string(info.param.name); });

// A save whose temporary path is blocked by a directory throws and leaves everything as it was:
// the file, the table object, the last load error, the mirrored settings and config.ini.
TEST_F(SettingsDirTest, FailedSaveLeavesFileTableAndSettingsAlone) {
  save_printers(PrinterTable{row("dapur", "Kitchen", 40)});
  const std::string previous_config = read("config.ini");
  write("printers.json", "not json");  // then an unreadable file and its error
  load_printers();
  const std::string error = printers_file_error();
  ASSERT_NE(error, "");
  // The pointer itself is kept so the table object can be checked as not replaced, not merely
  // equal.
  const PrinterTablePtr table = resto_printers();

  std::filesystem::create_directory(path("printers.json.tmp"));
  EXPECT_THROW(save_printers(PrinterTable{row("bar", "Bar")}), std::runtime_error);

  EXPECT_EQ(read("printers.json"), "not json");
  EXPECT_EQ(resto_printers(), table);
  EXPECT_EQ(printers_file_error(), error);
  EXPECT_EQ(CFG.get(&Settings::PRINTER_DAPUR), "Kitchen");
  EXPECT_EQ(read("config.ini"), previous_config);
}

TEST_F(SettingsDirTest, SuccessfulSaveClearsTheFileError) {
  write("printers.json", "{");
  load_printers();
  ASSERT_NE(printers_file_error(), "");
  save_printers(PrinterTable{row("bar", "Bar")});
  EXPECT_EQ(printers_file_error(), "");
  EXPECT_EQ(read("printers.json"), printers_file_text({row("bar", "Bar")}));
}

struct ModeCase {
  const char* name;
  std::string mode;
  PrinterTable table;
  std::string expected;
};

class DetectModeTest : public SettingsDirTest, public ::testing::WithParamInterface<ModeCase> {};

// detect_mode sets resto when the table has rows and erp when it is empty, but only when MODE is
// neither erp nor resto, so kiosk counts as unset. It never writes config.ini.
TEST_P(DetectModeTest, SettlesOnlyAnUnsetMode) {
  CFG.set(&Settings::MODE, GetParam().mode);
  set_resto_printers(GetParam().table);
  detect_mode();
  EXPECT_EQ(CFG.get(&Settings::MODE), GetParam().expected);
  EXPECT_FALSE(exists("config.ini"));
}

INSTANTIATE_TEST_SUITE_P(Modes, DetectModeTest,
                         ::testing::Values(ModeCase{"unset_with_rows", "", {row("bar", "B")}, "resto"},
                                           ModeCase{"unset_without_rows", "", {}, "erp"},
                                           ModeCase{"other_text_with_rows", "kiosk", {row("bar", "B")}, "resto"},
                                           ModeCase{"erp_stays", "erp", {row("bar", "B")}, "erp"},
                                           ModeCase{"resto_stays", "resto", {}, "resto"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kirna::settings
