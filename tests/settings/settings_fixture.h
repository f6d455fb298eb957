// A private application directory in a fresh temporary directory, with CFG,
// the restaurant table, the code page and the spooler reset for each test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/spooler.h"
#include "settings/config.h"
#include "settings/printer_table.h"

namespace kirna::settings {
// Failure messages show settings as the file text they would be saved as.
inline void PrintTo(const Settings& s, std::ostream* os) { *os << "\n" << config_file_text(s); }
inline void PrintTo(const PrinterRow& r, std::ostream* os) { *os << to_json(r).dump(); }
// Rows of case tables are shown by their name.
template <class Case>
  requires std::is_same_v<decltype(Case::name), const char*>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}
}  // namespace kirna::settings

namespace kirna::testing {

// Settings off their default in every key, with plain values that a save and
// a load give back unchanged.
inline settings::Settings every_key_changed() {
  settings::Settings s;
  s.CETAK_PPN = true;
  s.CETAK_LOGO = false;
  s.LOGO_FILENAME = "old.png";
  s.PPN_RATE = 5.0;
  s.LOGO_WIDTH = 100;
  s.PORT = 9000;
  s.PRINTER_STRUK = "Old Struk";
  s.PRINTER_INVOICE = "Old Invoice";
  s.WIDTH_STRUK = 35;
  s.WIDTH_INVOICE = 70;
  s.PAPER_SIZE_INVOICE = "HALF";
  s.START_MINIMIZED = true;
  s.PRINTER_PDF = "Old PDF";
  s.SUMATRA_PATH = "C:\\old\\SumatraPDF.exe";
  s.PDF_ENGINE = "gdi";
  s.API_TOKEN = "old-token";
  s.PRINTER_DAPUR = "Old Dapur";
  s.WIDTH_DAPUR = 40;
  s.MODE = "resto";
  s.PIN_KELUAR = "1234";
  s.AUTO_START = false;
  return s;
}

class SettingsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kirna-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    settings::set_app_dir(dir_);
    settings::CFG.replace(settings::Settings{});
    settings::set_resto_printers({});
    platform::set_system_code_page(platform::code_page_named("UTF-8"));
    platform::set_spooler(nullptr);
  }
  void TearDown() override {
    platform::set_system_code_page(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }


 public:
  // Public so parameter tables can prepare files through a fixture reference.
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good());
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

 protected:
  std::filesystem::path dir_;
};

}  // namespace kirna::testing
