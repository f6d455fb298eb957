// Reading config.ini by hand-edited files: sections, separators, comments,
// the read rules per key, the guarded keys and the early end at AgentPort.
#include <functional>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings_fixture.h"

namespace kirna::settings {
namespace {

using testing::SettingsDirTest;

// Values before the load that differ from every default, so "kept" and
// "back to default" can be told apart.
Settings before_load() { return testing::every_key_changed(); }

// One hand-written config.ini and the settings it must leave behind. expect edits a Settings copy
// whose base is either the defaults or before_load(), chosen by from_before.
struct LoadCase {
  const char* name;
  std::string file;
  // The expected settings, from the defaults (every key absent from the
  // file returns to its default) ...
  std::function<void(Settings&)> expect;
  ConfigLoad outcome = ConfigLoad::loaded;
  // ... or from the values before the load (Reload ended at AgentPort).
  bool from_before = false;
};

// Each case isolates one read rule. Its name becomes the gtest name, so it must be unique and made
// only of letters, digits and underscores.
std::vector<LoadCase> load_cases() {
  return {
      {"only_DEFAULT_counts_and_comments_are_skipped",
       "# a comment\r\n; another\r\n[DEFAULT]\r\n   # indented comment\r\nCetakLogo = tidak\r\n\r\n"
       "[printers]\r\nPrinterStruk = Elsewhere\r\nWidthStruk = 30\r\n",
       [](Settings& s) { s.CETAK_LOGO = false; }},
      {"section_name_is_case_sensitive", "[default]\nCETAKLOGO: tidak\n", [](Settings&) {}},
      {"keys_in_any_case", "[DEFAULT]\nCETAKLOGO: tidak\nprinterSTRUK = Epson\nwidthstruk=32\n",
       [](Settings& s) {
         // CETAKLOGO matches CetakLogo, ':' works like '=', and the value tidak clears the flag.
         s.CETAK_LOGO = false;
         s.PRINTER_STRUK = "Epson";
         s.WIDTH_STRUK = 32;
       }},
      {"first_separator_splits",
       "[DEFAULT]\nPrinterStruk = \\\\kasir-pc\\EPSON:1\nPrinterInvoice: LX=310\nSumatraPath = C:\\Sumatra\\s.exe\n",
       [](Settings& s) {
         // Only the first '=' or ':' splits key from value, so the colons, backslashes and '='
         // inside share paths stay in the value.
         s.PRINTER_STRUK = "\\\\kasir-pc\\EPSON:1";
         s.PRINTER_INVOICE = "LX=310";
         s.SUMATRA_PATH = "C:\\Sumatra\\s.exe";
       }},
      {"blanks_around_key_and_value_removed", "[DEFAULT]\n\t LogoFile \t=   my logo.png  \r\n",
       [](Settings& s) { s.LOGO_FILENAME = "my logo.png"; }},
      {"percent_signs_are_plain_text", "[DEFAULT]\nPrinterStruk = EPSON %(x)s 100%\nPinKeluar = %%1\n",
       [](Settings& s) {
         // There is no interpolation: %(x)s and %% are kept exactly as written.
         s.PRINTER_STRUK = "EPSON %(x)s 100%";
         s.PIN_KELUAR = "%%1";
       }},
      {"ya_flags_compare_whole_value_any_case",
       "[DEFAULT]\nCetakPPN = YA\nCetakLogo = yes\nStartMinimized = Ya\n",
       [](Settings& s) {
         // Only the whole word ya, in any case, is true. So yes gives false for CetakLogo, even
         // though its default is true.
         s.CETAK_PPN = true;
         s.CETAK_LOGO = false;
         s.START_MINIMIZED = true;
       }},
      {"autostart_no_is_true", "[DEFAULT]\nAutoStart = no\n", [](Settings& s) { s.AUTO_START = true; }},
      {"autostart_Tidak_is_false", "[DEFAULT]\nAutoStart = Tidak\n", [](Settings& s) { s.AUTO_START = false; }},
      {"pdf_engine_empty_gives_auto", "[DEFAULT]\nPdfEngine =\n", [](Settings& s) { s.PDF_ENGINE = "auto"; }},
      {"pdf_engine_trimmed_and_lowered", "[DEFAULT]\nPdfEngine =  SUMATRA \n",
       [](Settings& s) { s.PDF_ENGINE = "sumatra"; }},
      {"mode_lowered_and_any_text_taken", "[DEFAULT]\nMode = Kiosk\n", [](Settings& s) { s.MODE = "kiosk"; }},
      {"numbers_with_sign", "[DEFAULT]\nAgentPort = +7779\nLogoWidth = -3\nPPNRate = 1e1\n",
       [](Settings& s) {
         // A leading + or - is accepted, and PPNRate takes exponent notation, so 1e1 gives 10.0.
         s.PORT = 7779;
         s.LOGO_WIDTH = -3;
         s.PPN_RATE = 10.0;
       }},
      {"guarded_bad_values_keep_previous_and_load_goes_on",
       "[DEFAULT]\nWidthStruk = 42.0\nWidthInvoice = 96\nWidthDapur = 42 mm\nPPNRate = 11,5\nLogoWidth =\n"
       "PrinterStruk = New\n",
       [](Settings& s) {
         // These four guarded keys keep their pre-load values, not the defaults, when their text
         // is rejected: 42.0 and "42 mm" for an integer, "11,5" for a rate, an empty width. The
         // valid WidthInvoice and the later PrinterStruk are still read.
         s.WIDTH_STRUK = 35;
         s.WIDTH_DAPUR = 40;
         s.PPN_RATE = 5.0;
         s.LOGO_WIDTH = 100;
         s.WIDTH_INVOICE = 96;
         s.PRINTER_STRUK = "New";
       }},
      // Hand-edited mistakes: skipped lines, later duplicates win.
      {"setting_before_first_header_is_skipped", "PrinterStruk = Early\n[DEFAULT]\nPrinterInvoice = LX\n",
       [](Settings& s) { s.PRINTER_INVOICE = "LX"; }},
      {"line_without_separator_is_skipped", "[DEFAULT]\nthis line is a note\nPrinterStruk = Epson\n",
       [](Settings& s) { s.PRINTER_STRUK = "Epson"; }},
      {"later_duplicate_wins", "[DEFAULT]\nPrinterStruk = First\nprinterstruk = Second\n[DEFAULT]\nWidthStruk = 58\n",
       [](Settings& s) {
         // Key matching ignores case, so the second PrinterStruk line overwrites the first. A
         // repeated [DEFAULT] header continues the same section.
         s.PRINTER_STRUK = "Second";
         s.WIDTH_STRUK = 58;
       }},
      {"empty_file", "", [](Settings&) {}},
      {"bad_port_on_reload_ends_load_after_logo_file",
       "[DEFAULT]\nCetakLogo = ya\nCetakPPN = tidak\nLogoFile = new.png\nAgentPort = 7778x\nPrinterStruk = New\n"
       "WidthStruk = 50\nApiToken = new-token\n",
       [](Settings& s) {
         // The bad AgentPort ends the load. The three keys read before it take the file's values,
         // and every key after it, the port included, keeps its pre-load value.
         s.CETAK_LOGO = true;
         s.CETAK_PPN = false;
         s.LOGO_FILENAME = "new.png";
       },
       ConfigLoad::port_invalid, /*from_before=*/true},
      {"empty_port_is_not_a_number", "[DEFAULT]\nAgentPort =\nPrinterStruk = New\n",
       [](Settings& s) {
         // The keys that come before AgentPort are absent from this file, so they return to their
         // defaults even though the load ends at the empty port. The keys after it keep their
         // pre-load values.
         s.CETAK_LOGO = true;
         s.CETAK_PPN = false;
         s.LOGO_FILENAME = "logo.jpg";
       },
       ConfigLoad::port_invalid, /*from_before=*/true},
  };
}

class ConfigLoadTest : public SettingsDirTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ConfigLoadTest, SetsSettingsByReadRules) {
  const LoadCase& c = GetParam();
  write("config.ini", c.file);
  CFG.replace(before_load());

  EXPECT_EQ(load_config_checked(), c.outcome);

  // The expectation starts from the same base the loader should start from, and the case then
  // edits only the keys it names.
  Settings expected = c.from_before ? before_load() : Settings{};
  c.expect(expected);
  // Comparing the whole struct also catches a key that changed when the case did not expect it to.
  EXPECT_EQ(CFG.snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigLoadTest, ::testing::ValuesIn(load_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With read_past_bad_port the load goes on past the bad port. PORT keeps its pre-load 9000, the
// later keys come from the file, and keys absent from the file return to their defaults.
TEST_F(SettingsDirTest, BadPortAtStartKeepsPortAndReadsTheRest) {
  write("config.ini", "[DEFAULT]\nAgentPort = 7778x\nPrinterStruk = New\nWidthStruk = 50\nApiToken = tok\n");
  CFG.replace(before_load());

  EXPECT_EQ(load_config_checked(/*read_past_bad_port=*/true), ConfigLoad::port_invalid);

  Settings expected;
  expected.PORT = 9000;
  expected.PRINTER_STRUK = "New";
  expected.WIDTH_STRUK = 50;
  expected.API_TOKEN = "tok";
  EXPECT_EQ(CFG.snapshot(), expected);
}

// A config.ini the loader cannot use. The outcome is checked, along with the fact that no setting
// moved.
struct UnchangedCase {
  const char* name;
  std::function<void(SettingsDirTest&)> prepare;
  ConfigLoad outcome;
};

class ConfigUnchangedTest : public SettingsDirTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(ConfigUnchangedTest, LeavesEverySettingAsItWas) {
  GetParam().prepare(*this);
  CFG.replace(before_load());

  EXPECT_EQ(load_config_checked(), GetParam().outcome);
  EXPECT_EQ(CFG.snapshot(), before_load());
}

// A missing file, bytes that do not decode, and a directory where the file should be each report
// their own outcome, but all three leave every setting as it was.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigUnchangedTest,
    ::testing::Values(
        UnchangedCase{"missing_file", [](SettingsDirTest&) {}, ConfigLoad::missing},
        UnchangedCase{"bytes_not_text_in_code_page",
                      [](SettingsDirTest& t) { t.write("config.ini", "[DEFAULT]\nPrinterStruk = Caf\xE9\n"); },
                      ConfigLoad::unreadable},
        UnchangedCase{"config_is_a_directory",
                      [](SettingsDirTest& t) { std::filesystem::create_directory(t.path("config.ini")); },
                      ConfigLoad::unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDirTest, ReadsTheSystemCodePageAndUtf8WithByteOrderMark) {
  // The system code page is process-wide state. It decides how a file without a byte order mark is
  // decoded.
  platform::set_system_code_page(platform::code_page_named("CP1252"));

  write("config.ini", "[DEFAULT]\r\nPrinterStruk = Caf\xE9 \x80\r\n");
  load_config();
  EXPECT_EQ(CFG.get(&Settings::PRINTER_STRUK), "Café €");

  // A UTF-8 byte order mark overrides the system code page, so the two-byte é is read correctly
  // even under CP1252.
  write("config.ini", "\xEF\xBB\xBF[DEFAULT]\r\nPrinterStruk = Caf\xC3\xA9\r\n");
  load_config();
  EXPECT_EQ(CFG.get(&Settings::PRINTER_STRUK), "Café");
}

}  // namespace
}  // namespace kirna::settings
