// KIRNA_SPOOLER on Windows: the system's own spooler is winspool.
#include "platform/spooler_select.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spooler_folder.h"
#include "platform/spooler_win32.h"

namespace kirna::platform {
namespace {

using Kind = SpoolerChoice::Kind;

// An empty value and "win32" choose winspool silently. Any other value, including "folder:" with
// no path, also falls back to winspool but carries a warning. Only "folder:" followed by a path
// chooses the folder spooler.
TEST(Win32SpoolerChoice, WinspoolUnlessAFolderIsNamed) {
  struct Case {
    std::string value;
    Kind kind;
    bool warns;
  };
  for (const auto& c : std::vector<Case>{{"", Kind::Win32, false},
                                         {"win32", Kind::Win32, false},
                                         {"cups", Kind::Win32, true},
                                         {"lpt1", Kind::Win32, true},
                                         {"folder:", Kind::Win32, true},
                                         {"folder:C:\\Kirna\\cetak", Kind::Folder, false}}) {
    const SpoolerChoice choice = choose_spooler(c.value);
    EXPECT_EQ(choice.kind, c.kind) << c.value;
    EXPECT_EQ(!choice.warning.empty(), c.warns) << c.value;
  }
  // The folder is the text after the "folder:" prefix.
  EXPECT_EQ(choose_spooler("folder:C:\\Kirna\\cetak").folder, std::filesystem::path("C:\\Kirna\\cetak"));
}

// dynamic_cast checks the concrete class that make_spooler_from_env built from KIRNA_SPOOLER.
// Setting the variable to an empty value with _putenv_s removes it, and the last line restores
// that state for later tests.
TEST(Win32SpoolerChoice, EnvironmentBuildsTheChosenBackend) {
  _putenv_s("KIRNA_SPOOLER", "");
  EXPECT_NE(dynamic_cast<Win32Spooler*>(make_spooler_from_env().get()), nullptr);
  _putenv_s("KIRNA_SPOOLER", "folder:C:\\Kirna\\cetak");
  EXPECT_NE(dynamic_cast<FolderSpooler*>(make_spooler_from_env().get()), nullptr);
  _putenv_s("KIRNA_SPOOLER", "");
}

}  // namespace
}  // namespace kirna::platform
