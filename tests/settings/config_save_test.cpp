// Writing config.ini: the exact bytes, the round trip through a load, the
// code page, and a failed save leaving the previous file whole.
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/printer_table.h"
#include "settings/startup.h"
#include "settings_fixture.h"

namespace kirna::settings {
namespace {

using testing::SettingsDirTest;

// Every key of the DEFAULT section is written lower-cased and in a fixed order, with " = " and
// CRLF. Flags are written as ya or tidak and PPNRate with a decimal point, and the file ends with
// an empty line. Keys not set here show their default values.
TEST_F(SettingsDirTest, SaveWritesTheExactFile) {
  Settings s;
  s.API_TOKEN = "AbC-_123";
  s.PRINTER_STRUK = "EPSON TM-T82";
  s.MODE = "resto";
  CFG.replace(s);

  save_config();

  EXPECT_EQ(read("config.ini"),
            "[DEFAULT]\r\n"
            "cetaklogo = ya\r\n"
            "cetakppn = tidak\r\n"
            "ppnrate = 11.0\r\n"
            "logofile = logo.jpg\r\n"
            "logowidth = 250\r\n"
            "agentport = 7778\r\n"
            "printerstruk = EPSON TM-T82\r\n"
            "printerinvoice = \r\n"
            "widthstruk = 42\r\n"
            "widthinvoice = 80\r\n"
            "papersizeinvoice = FULL\r\n"
            "startminimized = tidak\r\n"
            "printerpdf = \r\n"
            "sumatrapath = \r\n"
            "pdfengine = auto\r\n"
            "apitoken = AbC-_123\r\n"
            "printerdapur = \r\n"
            "widthdapur = 48\r\n"
            "mode = resto\r\n"
            "pinkeluar = \r\n"
            "autostart = ya\r\n"
            "\r\n");
  // No temporary file is left behind after a successful save.
  EXPECT_FALSE(exists("config.ini.tmp"));
}

// change sets the values to save. loaded_differs adjusts the expectation for a value that a load
// does not give back as saved.
struct RoundTripCase {
  const char* name;
  std::function<void(Settings&)> change;
  std::function<void(Settings&)> loaded_differs = [](Settings&) {};
};

class ConfigRoundTripTest : public SettingsDirTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ConfigRoundTripTest, LoadGivesBackWhatWasSaved) {
  Settings saved;
  GetParam().change(saved);
  CFG.replace(saved);
  save_config();

  // Resetting to defaults before the load means every compared value must have come from the file.
  CFG.replace(Settings{});
  ASSERT_EQ(load_config_checked(), ConfigLoad::loaded);

  Settings expected = saved;
  GetParam().loaded_differs(expected);
  EXPECT_EQ(CFG.snapshot(), expected);
}

// Each case saves, loads back into defaults and compares. For the kiosk case the mode comes back
// as empty text, unlike a hand-written Mode = Kiosk, which loads as kiosk.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigRoundTripTest,
    ::testing::Values(
        RoundTripCase{"every_key_changed", [](Settings& s) { s = testing::every_key_changed(); }},
        RoundTripCase{"paths_blanks_and_colons",
                      [](Settings& s) {
                        // Inner blanks, backslashes and colons survive, because only the first
                        // separator splits and trimming touches only the ends.
                        s.LOGO_FILENAME = "logo toko.png";
                        s.PPN_RATE = 12.5;
                        s.PRINTER_STRUK = "\\\\KASIR-PC\\POS-80";
                        s.SUMATRA_PATH = "C:\\Program Files\\SumatraPDF\\SumatraPDF.exe";
                        s.PDF_ENGINE = "sumatra";
                        s.API_TOKEN = "Zx9-_Zx9-_Zx9-_Zx9-_Zx9-";
                        s.PRINTER_DAPUR = "Dapur: Panas";
                        s.MODE = "erp";
                      }},
        RoundTripCase{"percent_signs_and_separators_in_values",
                      [](Settings& s) {
                        // An '=' inside a value, and %, ; and # in the middle of a value, all come
                        // back unchanged.
                        s.PRINTER_STRUK = "Struk %(kasir)s = 100%";
                        s.PIN_KELUAR = "%1;#";
                      }},
        RoundTripCase{"non_ascii_printer_name", [](Settings& s) { s.PRINTER_INVOICE = "Dapur Café №2 打印机"; }},
        RoundTripCase{"small_and_special_rates", [](Settings& s) { s.PPN_RATE = 1.5e-05; }},
        RoundTripCase{"other_mode_comes_back_empty", [](Settings& s) { s.MODE = "kiosk"; },
                      [](Settings& s) { s.MODE = ""; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is rebuilt from the settings alone, so comments, unknown keys and other sections are
// lost.
TEST_F(SettingsDirTest, SaveDropsCommentsAndForeignKeys) {
  write("config.ini", "; my printers\r\n[DEFAULT]\r\nPrinterStruk = Epson\r\nMyOwnKey = 1\r\n[extra]\r\na = b\r\n");
  load_config();
  save_config();

  const std::string text = read("config.ini");
  EXPECT_NE(text.find("printerstruk = Epson\r\n"), std::string::npos);
  for (const char* gone : {"my printers", "myownkey", "MyOwnKey", "[extra]"}) {
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  }
  // The count is 23: the header, one line for each of the 21 settings, and the closing empty line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);  // header, 21 settings, empty line
}

TEST_F(SettingsDirTest, SaveWritesTheSystemCodePage) {
  platform::set_system_code_page(platform::code_page_named("CP1252"));
  CFG.set(&Settings::PRINTER_STRUK, std::string("Café €"));
  save_config();
  // Under CP1252, é and € are each written as a single byte.
  EXPECT_NE(read("config.ini").find("printerstruk = Caf\xE9 \x80\r\n"), std::string::npos);
}

struct FailedSaveCase {
  const char* name;
  std::function<void(SettingsDirTest&)> prepare;
};

class ConfigFailedSaveTest : public SettingsDirTest, public ::testing::WithParamInterface<FailedSaveCase> {};

// A failed save must leave both config.ini and the in-memory settings alone. held is taken after
// prepare, because prepare itself changes CFG.
TEST_P(ConfigFailedSaveTest, ThrowsAndKeepsThePreviousFile) {
  const std::string previous = "[DEFAULT]\r\nPrinterStruk = Old\r\n";
  write("config.ini", previous);
  CFG.set(&Settings::PRINTER_STRUK, std::string("New"));
  GetParam().prepare(*this);
  const Settings held = CFG.snapshot();

  EXPECT_THROW(save_config(), std::runtime_error);

  EXPECT_EQ(read("config.ini"), previous);
  EXPECT_EQ(CFG.snapshot(), held);
}

// Three ways a save fails before replacing the file: a character the code page cannot encode, a
// line break that would add a line (here a second mode key), and a directory occupying the
// temporary file's path.
INSTANTIATE_TEST_SUITE_P(
    Causes, ConfigFailedSaveTest,
    ::testing::Values(
        FailedSaveCase{"character_outside_code_page",
                       [](SettingsDirTest&) {
                         // A character CP1252 cannot encode makes the save throw instead of
                         // writing anything.
                         platform::set_system_code_page(platform::code_page_named("CP1252"));
                         CFG.set(&Settings::PRINTER_STRUK, std::string("打印机"));
                       }},
        FailedSaveCase{"line_break_in_value",
                       [](SettingsDirTest&) { CFG.set(&Settings::PIN_KELUAR, std::string("12\r\nmode = erp")); }},
        FailedSaveCase{"temporary_file_cannot_be_created",
                       [](SettingsDirTest& t) { std::filesystem::create_directory(t.path("config.ini.tmp")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing application directory is an error, and the save does not create it.
TEST_F(SettingsDirTest, SaveIntoMissingDirectoryThrows) {
  set_app_dir(dir_ / "no-such-dir");
  EXPECT_THROW(save_config(), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-dir"));
}

// config.ini holds the API token: whatever the umask and whatever mode an
// earlier file had, a save or a start leaves it readable by its owner only.
struct ModeCase {
  const char* name;
  // before prepares the directory, and save is the operation whose result is checked.
  std::function<void(SettingsDirTest&)> before;
  std::function<void()> save;
};

class ConfigModeTest : public SettingsDirTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  void SetUp() override {
    SettingsDirTest::SetUp();
    // Umask 022 alone would leave new files readable by everyone, so finding 0600 afterwards shows
    // that the code sets the mode itself.
    old_umask_ = ::umask(022);
  }
  // The process umask is restored so later tests run under their usual mask.
  void TearDown() override {
    ::umask(old_umask_);
    SettingsDirTest::TearDown();
  }
  std::filesystem::perms mode(const std::string& name) const {
    // perms::mask keeps only the permission bits of the status.
    return std::filesystem::status(path(name)).permissions() & std::filesystem::perms::mask;
  }
  mode_t old_umask_ = 0;
};

TEST_P(ConfigModeTest, OnlyTheOwnerMayReadTheSavedFile) {
  GetParam().before(*this);
  GetParam().save();
  using std::filesystem::perms;
  EXPECT_EQ(mode("config.ini"), perms::owner_read | perms::owner_write);
  EXPECT_FALSE(exists("config.ini.tmp"));
  // The narrowed file does hold an apitoken line.
  EXPECT_NE(read("config.ini").find("apitoken = "), std::string::npos);
}

// With no file, startup_in still leaves a config.ini that holds an apitoken line. A save narrows a
// file that was 0644, and so does a start that saves nothing. The mode of a leftover 0666
// temporary file is not passed on. Saving the printer table also writes config.ini, and that file
// ends owner-only as well.
INSTANTIATE_TEST_SUITE_P(
    Saves, ConfigModeTest,
    ::testing::Values(
        ModeCase{"first_start_token_bootstrap", [](SettingsDirTest&) {}, [] { startup_in(app_dir()); }},
        ModeCase{"existing_world_readable_file",
                 [](SettingsDirTest& t) {
                   t.write("config.ini", "[DEFAULT]\r\nApiToken = t\r\n");
                   std::filesystem::permissions(t.path("config.ini"), std::filesystem::perms(0644));
                 },
                 [] { save_config(); }},
        // The token is present, so start-up saves nothing; the file is narrowed anyway.
        ModeCase{"existing_world_readable_file_at_start",
                 [](SettingsDirTest& t) {
                   t.write("config.ini", "[DEFAULT]\r\napitoken = t\r\n");
                   std::filesystem::permissions(t.path("config.ini"), std::filesystem::perms(0644));
                 },
                 [] { startup_in(app_dir()); }},
        ModeCase{"leftover_temporary_file",
                 [](SettingsDirTest& t) {
                   t.write("config.ini.tmp", "old");
                   std::filesystem::permissions(t.path("config.ini.tmp"), std::filesystem::perms(0666));
                 },
                 [] { save_config(); }},
        ModeCase{"printer_table_save", [](SettingsDirTest&) {},
                 [] { save_printers(PrinterTable{{"dapur", "Kitchen", 48, true}}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// printers.json keeps the mode that umask 022 gives, 0644.
TEST_F(SettingsDirTest, PrintersFileKeepsTheUsualMode) {
  const mode_t old_umask = ::umask(022);
  save_printers(PrinterTable{{"dapur", "Kitchen", 48, true}});
  ::umask(old_umask);
  EXPECT_EQ(std::filesystem::status(path("printers.json")).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms(0644));
}

}  // namespace
}  // namespace kirna::settings
