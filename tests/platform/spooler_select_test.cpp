// KIRNA_SPOOLER: which backend the agent uses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/spooler_cups.h"
#include "platform/spooler_folder.h"
#include "platform/spooler_select.h"

namespace kirna::platform {
namespace {

using Kind = SpoolerChoice::Kind;

// Only the exact lowercase "folder:" prefix followed by a non-empty path picks the folder backend,
// and the path is kept as given, even relative. An empty value or "cups" picks CUPS quietly, and
// every other value falls back to CUPS with a warning.
TEST(ChooseSpooler, ValuesOnLinux) {
  struct Case {
    std::string value;
    Kind kind;
    std::string folder;
    bool warns;
  } cases[] = {
      {"", Kind::Cups, "", false},
      {"cups", Kind::Cups, "", false},
      {"folder:/tmp/printers", Kind::Folder, "/tmp/printers", false},
      {"folder:relative dir", Kind::Folder, "relative dir", false},
      {"win32", Kind::Cups, "", true},  // not on this system
      {"folder:", Kind::Cups, "", true},
      {"FOLDER:/tmp/x", Kind::Cups, "", true},
      {"lpr", Kind::Cups, "", true},
  };
  for (const auto& c : cases) {
    SpoolerChoice choice = choose_spooler(c.value);
    EXPECT_EQ(choice.kind, c.kind) << c.value;
    // CUPS cases expect an empty folder path.
    EXPECT_EQ(choice.folder, std::filesystem::path(c.folder)) << c.value;
    EXPECT_EQ(!choice.warning.empty(), c.warns) << c.value << ": " << choice.warning;
  }
}

// Unsetting in TearDown keeps one test's KIRNA_SPOOLER from reaching later tests.
class SpoolerFromEnv : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("KIRNA_SPOOLER"); }
};

TEST_F(SpoolerFromEnv, FolderValueGivesAFolderSpoolerOnThatFolder) {
  setenv("KIRNA_SPOOLER", "folder:/srv/demo", 1);
  auto spooler = make_spooler_from_env();
  // The concrete backend type is checked through dynamic_cast.
  auto* folder = dynamic_cast<FolderSpooler*>(spooler.get());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->folder(), std::filesystem::path("/srv/demo"));
}

TEST_F(SpoolerFromEnv, AnUnknownValueSaysSoOnceAndFallsBackToCups) {
  setenv("KIRNA_SPOOLER", "lpr", 1);
  ::testing::internal::CaptureStderr();
  auto spooler = make_spooler_from_env();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(dynamic_cast<CupsSpooler*>(spooler.get()), nullptr);
  EXPECT_NE(err.find("KIRNA_SPOOLER=lpr"), std::string::npos) << err;
  // Exactly one newline means the fallback warning is a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace kirna::platform
