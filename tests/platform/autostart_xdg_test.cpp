// The XDG autostart entry: what the session's launcher finds at login must
// start the agent from wherever it was installed, whatever the folder names.
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kirna::platform {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for one test and puts the old value
// back afterwards (all tests share the process environment).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A program that records the path it was started as ($0) in the file named
// by KIRNA_AUTOSTART_MARKER.
void write_recording_program(const fs::path& program) {
  fs::create_directories(program.parent_path());
  write_all(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$KIRNA_AUTOSTART_MARKER\"\n");
  fs::permissions(program, fs::perms::owner_all);
}

class AutostartXdgTest : public ::testing::Test {
 protected:
  static fs::path make_dir() {
    std::random_device rd;
    fs::path dir = fs::temp_directory_path() / ("kirna-autostart-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    return dir;
  }
  ~AutostartXdgTest() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path entry() const { return root_ / "config" / "autostart" / "KirnaPOS_Agent.desktop"; }

  // Launches the entry the way a desktop session does (GLib's desktop entry
  // reader) and returns the path the started program saw as its own.
  std::optional<std::string> launched_program_path() const {
    const fs::path marker = root_ / "marker";
    fs::remove(marker);
    ScopedEnv marker_env("KIRNA_AUTOSTART_MARKER", marker.string());
    const std::string command = "gio launch '" + entry().string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0) {
      ADD_FAILURE() << "gio launch failed (" << status << "); is libglib2.0-bin installed (scripts/setup)?";
      return std::nullopt;
    }
    // gio does not wait for the program it starts.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!fs::exists(marker)) return std::nullopt;
    return read_all(marker);
  }

  fs::path root_ = make_dir();
  ScopedEnv config_home_{"XDG_CONFIG_HOME", (root_ / "config").string()};
  ScopedEnv home_{"HOME", (root_ / "home").string()};
  std::unique_ptr<Autostart> autostart_ = make_autostart();
};

TEST_F(AutostartXdgTest, EnableWritesADesktopEntryThatStartsTheProgram) {
  const fs::path program = root_ / "Kirna POS" / "kirna-print-agent";
  write_recording_program(program);
  write_all(program.parent_path() / "app.ico", "icon");

  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  autostart_->enable(program);

  EXPECT_EQ(autostart_->registered_path(), program);
  const std::string text = read_all(entry());
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  for (const char* line : {"Type=Application\n", "Name=Kirna Print Agent\n", "Terminal=false\n",
                           "X-GNOME-Autostart-enabled=true\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
  }
  EXPECT_NE(text.find("\nIcon=" + (program.parent_path() / "app.ico").string() + "\n"), std::string::npos) << text;
  EXPECT_EQ(launched_program_path(), program.string());
  // The session's folder for configuration is private, as the base directory
  // rules ask of a folder created for the user.
  EXPECT_EQ(fs::status(root_ / "config").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(AutostartXdgTest, EntryHasNoIconWhenNoIconLiesBesideTheProgram) {
  autostart_->enable(root_ / "bin" / "kirna-print-agent");
  EXPECT_EQ(read_all(entry()).find("Icon="), std::string::npos);
}

// Exec holds the path as one quoted argument: '"', '`', '$' and '\' escaped
// inside the quotes, '%' doubled, and the string escapes on top, so one
// backslash of the path becomes four.
TEST_F(AutostartXdgTest, ExecQuotesAndEscapesThePath) {
  autostart_->enable("/opt/a b\\c$d%e\"f`g");
  EXPECT_NE(read_all(entry()).find("\nExec=\"/opt/a b\\\\\\\\c\\\\$d%%e\\\\\"f\\\\`g\"\n"), std::string::npos)
      << read_all(entry());
}

TEST_F(AutostartXdgTest, AwkwardPathsRoundTripAndLaunch) {
  const std::vector<std::string> folders = {
      "plain",
      "with blanks  twice",
      "double\"quote",
      "single'quote",
      "dollar$HOME and $(echo injected)",
      "back\\slash and trailing\\",
      "percent%f and %%u and 100%",
      "back`tick`",
      "semi;colon=equals#hash",
      "tab\tline\nbreak\rreturn",
      "Gudang Utama — kasir ✓ 店",
      "~tilde &amp |pipe <lt> *?",
  };
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const fs::path program = root_ / folder / "kirna agent";
    write_recording_program(program);
    if (folder.find('%') != std::string::npos) {
      // GLib checks that the program exists before it undoes the '%%' of
      // the Exec value, so it loads the entry only when the doubled name
      // exists as well; what it then starts is the real program.
      std::string doubled;
      for (char c : folder) doubled += c == '%' ? std::string("%%") : std::string(1, c);
      write_recording_program(root_ / doubled / "kirna agent");
    }
    autostart_->enable(program);
    EXPECT_EQ(autostart_->registered_path(), program);
    EXPECT_EQ(launched_program_path(), program.string());
  }
}

TEST_F(AutostartXdgTest, AMovedProgramReplacesTheEntry) {
  const fs::path old_place = root_ / "old" / "kirna-print-agent";
  const fs::path new_place = root_ / "new place" / "kirna-print-agent";
  autostart_->enable(old_place);
  autostart_->enable(new_place);
  EXPECT_EQ(autostart_->registered_path(), new_place);
  // Nothing beside the entry: no second entry, no temporary file left over.
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(entry().parent_path())) files.push_back(item.path());
  EXPECT_EQ(files, std::vector<fs::path>{entry()});
}

TEST_F(AutostartXdgTest, DisableRemovesTheEntryAndAcceptsNone) {
  autostart_->disable();  // no folder yet
  autostart_->enable("/opt/kirna/kirna-print-agent");
  autostart_->disable();
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  autostart_->disable();  // folder without entry
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
}

TEST_F(AutostartXdgTest, UsesHomeConfigWhenXdgConfigHomeIsUnsetEmptyOrRelative) {
  const std::vector<std::optional<std::string>> values = {std::nullopt, "", "relative/config"};
  for (const auto& value : values) {
    SCOPED_TRACE(value.value_or("<unset>"));
    ScopedEnv config_home("XDG_CONFIG_HOME", value);
    const fs::path program = "/opt/kirna/kirna-print-agent";
    autostart_->enable(program);
    const fs::path home_entry = root_ / "home" / ".config" / "autostart" / "KirnaPOS_Agent.desktop";
    EXPECT_TRUE(fs::exists(home_entry));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_EQ(autostart_->registered_path(), program);
    autostart_->disable();
    EXPECT_FALSE(fs::exists(home_entry));
  }
}

TEST_F(AutostartXdgTest, WithoutHomeOrConfigHomeEnableFailsAndNothingIsRegistered) {
  ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  try {
    autostart_->enable("/opt/kirna/kirna-print-agent");
    ADD_FAILURE() << "enable did not fail";
  } catch (const AutostartError& e) {
    EXPECT_NE(std::string(e.what()).find("HOME"), std::string::npos) << e.what();
  }
}

TEST_F(AutostartXdgTest, AStoreThatCannotBeWrittenFailsWithThePathAndTheReason) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& config);
    std::string blamed;  // relative to the config folder
    int reason;
  };
  const std::vector<Case> cases = {
      {"autostart is a file", [](const fs::path& c) { fs::create_directories(c); write_all(c / "autostart", "x"); },
       "autostart", ENOTDIR},
      {"config folder is a file", [](const fs::path& c) { write_all(c, "x"); }, "autostart", ENOTDIR},
      {"entry is a folder",
       [](const fs::path& c) {
         fs::create_directories(c / "autostart" / "KirnaPOS_Agent.desktop" / "inside");
       },
       "autostart/KirnaPOS_Agent.desktop", EISDIR},
      {"autostart is read-only",
       [](const fs::path& c) {
         fs::create_directories(c / "autostart");
         fs::permissions(c / "autostart", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "autostart/KirnaPOS_Agent.desktop", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason == EACCES && ::geteuid() == 0) continue;  // root writes into read-only folders
    const fs::path config = root_ / c.name;
    ScopedEnv config_home("XDG_CONFIG_HOME", config.string());
    c.prepare(config);
    try {
      autostart_->enable("/opt/kirna/kirna-print-agent");
      ADD_FAILURE() << "enable did not fail";
    } catch (const AutostartError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Tidak bisa ", 0), 0u) << text;
      EXPECT_NE(text.find((config / c.blamed).string() + ": "), std::string::npos) << text;
      EXPECT_NE(text.find(std::strerror(c.reason)), std::string::npos) << text;
    }
    EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  }
}

TEST_F(AutostartXdgTest, DisableFailsWhenTheFolderRefusesTheRemoval) {
  // An entry that is a non-empty folder cannot be unlinked, even by root; a
  // refused removal must not pass for a switched-off autostart.
  fs::create_directories(entry() / "inside");
  EXPECT_THROW(autostart_->disable(), AutostartError);
}

TEST_F(AutostartXdgTest, ReadsOnlyTheProgramOfAnEntryThatStartsOne) {
  struct Case {
    const char* text;
    std::optional<std::string> program;
  };
  const std::vector<Case> cases = {
      // Entries written by hand or by other tools.
      {"[Desktop Entry]\nExec=/opt/kirna/agent --tray %u\n", "/opt/kirna/agent"},
      {"# comment\n\n[Desktop Entry]\r\nName=x\r\nExec = '/opt/a b/agent' x\r\n", "/opt/a b/agent"},
      {"[Desktop Entry]\nExec=/opt/a\\\\ b/agent\n", "/opt/a b/agent"},
      {"[Desktop Entry]\nExec=\"/opt/a\\\\q\"\n", "/opt/a\\q"},
      {"[Desktop Entry]\nExec=/old\nExec=/new\n", "/new"},
      {"[Desktop Entry]\nExec=/opt/agent\n[Desktop Action x]\nExec=/other\n", "/opt/agent"},
      {"[Desktop Entry]\nExec=/opt/agent\nX-GNOME-Autostart-enabled=true\nHidden=false\n", "/opt/agent"},
      // Entries that start nothing, or that no launcher can read.
      {"", std::nullopt},
      {"[Desktop Entry]\nName=Kirna Print Agent\n", std::nullopt},
      {"[Desktop Action x]\nExec=/opt/agent\n", std::nullopt},
      {"[Desktop Entry]\nExec=\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"\"\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/opt/agent\n", std::nullopt},
      {"[Desktop Entry]\nExec='/opt/agent\n", std::nullopt},
      {"[Desktop Entry]\nExec=/opt/a\\qgent\n", std::nullopt},
      {"[Desktop Entry]\nExec=%f\n", std::nullopt},
      {"[Desktop Entry]\nExec=/opt/agent%\n", std::nullopt},
      {"Exec=/opt/agent\n[Desktop Entry]\nExec=/opt/agent\n", std::nullopt},
      {"[Desktop Entry\nExec=/opt/agent\n", std::nullopt},
      {"[Desktop Entry]\nExec=/opt/agent\nthis line is not a key\n", std::nullopt},
      {"\x7f" "ELF\x02\x01\x01\0\0\0garbage\xff\xfe", std::nullopt},
      // Switched off in the session's settings, or hidden.
      {"[Desktop Entry]\nExec=/opt/agent\nX-GNOME-Autostart-enabled=false\n", std::nullopt},
      {"[Desktop Entry]\nExec=/opt/agent\nHidden=true\n", std::nullopt},
  };
  fs::create_directories(entry().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_all(entry(), std::string(c.text, std::char_traits<char>::length(c.text)));
    const std::optional<fs::path> expected =
        c.program ? std::optional<fs::path>(*c.program) : std::optional<fs::path>();
    EXPECT_EQ(autostart_->registered_path(), expected);
  }
}

TEST_F(AutostartXdgTest, AnEntryThatCannotBeReadCountsAsNone) {
  fs::create_directories(entry());  // a folder where the file belongs
  EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  fs::remove(entry());
  if (::geteuid() != 0) {
    autostart_->enable("/opt/kirna/kirna-print-agent");
    fs::permissions(entry(), fs::perms::none);
    EXPECT_EQ(autostart_->registered_path(), std::nullopt);
  }
}

}  // namespace
}  // namespace kirna::platform
