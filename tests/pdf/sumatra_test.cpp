// Where SumatraPDF is looked for, and its argument list.
#include "pdf/sumatra.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace kirna::pdf {
namespace {

namespace fs = std::filesystem;

// The order is the application folder, its sumatrapdf subfolder, both Program Files folders, then
// the given LocalAppData folder; Windows paths are compared as plain strings.
TEST(SumatraKandidat, ApplicationDirectoryFirstThenProgramFilesThenLocalAppData) {
  const std::vector<fs::path> expected = {
      fs::path("/opt/kirna") / "SumatraPDF.exe",
      fs::path("/opt/kirna") / "sumatrapdf" / "SumatraPDF.exe",
      "C:\\Program Files\\SumatraPDF\\SumatraPDF.exe",
      "C:\\Program Files (x86)\\SumatraPDF\\SumatraPDF.exe",
      "C:\\Users\\kasir\\AppData\\Local\\SumatraPDF\\SumatraPDF.exe",
  };
  EXPECT_EQ(buat_sumatra_kandidat("/opt/kirna", "C:\\Users\\kasir\\AppData\\Local"), expected);
  // Unset, the variable stays as written and names nothing.
  EXPECT_EQ(buat_sumatra_kandidat("/opt/kirna", nullptr).back(),
            fs::path("%LOCALAPPDATA%\\SumatraPDF\\SumatraPDF.exe"));
}

// A per-process folder with sumatrapdf and lain subfolders; make writes a placeholder file there
// and returns its path.
class CariSumatra : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kirna-cari-sumatra-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sumatrapdf");
    fs::create_directories(dir_ / "lain");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path make(const fs::path& relative) {
    std::ofstream(dir_ / relative) << "exe";
    return dir_ / relative;
  }
  fs::path dir_;
};

TEST_F(CariSumatra, SettingThatExistsWinsOverEveryCandidate) {
  const std::vector<fs::path> kandidat = {make("SumatraPDF.exe"), make("sumatrapdf/SumatraPDF.exe")};
  const fs::path own = make("lain/Sumatra.exe");
  // The configured file exists, so it is returned even though both candidates exist too.
  EXPECT_EQ(cari_sumatra(own.string(), kandidat), own);
}

TEST_F(CariSumatra, MissingOrEmptySettingFallsBackToTheFirstCandidateThatExists) {
  const std::vector<fs::path> kandidat = {dir_ / "SumatraPDF.exe", make("sumatrapdf/SumatraPDF.exe"),
                                          make("lain/SumatraPDF.exe")};
  // The first candidate was never made, so the second is chosen; a configured path that does not
  // exist behaves like an empty one.
  EXPECT_EQ(cari_sumatra((dir_ / "tidak-ada.exe").string(), kandidat), kandidat[1]);
  EXPECT_EQ(cari_sumatra("", kandidat), kandidat[1]);
}

TEST_F(CariSumatra, NothingWhenNoPlaceExists) {
  // An unexpanded %LOCALAPPDATA% path never exists, and an empty list gives nothing as well.
  EXPECT_EQ(cari_sumatra("", {dir_ / "SumatraPDF.exe", "%LOCALAPPDATA%\\SumatraPDF\\SumatraPDF.exe"}), std::nullopt);
  EXPECT_EQ(cari_sumatra("", {}), std::nullopt);
}

}  // namespace
}  // namespace kirna::pdf
