/*
 * Exercises the console log hook, the process-wide GUI hook slot and the choice of headless
 * running. ConsoleHook writes each log call to its stream as one line that starts with a bracketed
 * time of day, and it writes nothing for history rows. The free functions hook_log and
 * hook_add_history forward to whatever set_gui_instance installed, and they do nothing while the
 * slot holds null. wants_headless is checked as a pure function of the argument list and whether a
 * display exists.
 */
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service/headless_agent.h"
#include "service/window_hook.h"

namespace kirna::testing {
namespace {

TEST(ConsoleHook, WritesEachLogLineWithItsTimeOfDay) {
  std::ostringstream out;
  service::ConsoleHook hook(out);
  hook.log("🖨️ STRUK -> q1 · 5 byte");
  hook.add_history("10:00:00", "bytes", "q1", "STRUK (5 byte)", std::nullopt);  // nowhere to go
  hook.log("❌ Error: x");
  // The prefix "[HH:MM:SS] " is eleven characters long, which is why each message is compared from
  // offset 11.
  const std::regex line(R"(\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] .*)");
  std::istringstream lines(out.str());
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  // Two lines, not three: the add_history call left nothing in the stream.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(std::regex_match(got[0], line)) << got[0];
  EXPECT_EQ(got[0].substr(11), "🖨️ STRUK -> q1 · 5 byte");
  EXPECT_EQ(got[1].substr(11), "❌ Error: x");
}

TEST(ConsoleHook, LinesFromManyThreadsStayWhole) {
  std::ostringstream out;
  service::ConsoleHook hook(out);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&hook, t] {
      for (int i = 0; i < 50; ++i) hook.log("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  const std::regex line(R"(\[\d\d:\d\d:\d\d\] thread \d line \d+)");
  std::istringstream lines(out.str());
  int count = 0;
  // A line spliced from two threads' output would fail the pattern. Eight threads times 50 calls
  // must give exactly 400 whole lines.
  for (std::string l; std::getline(lines, l); ++count) EXPECT_TRUE(std::regex_match(l, line)) << l;
  EXPECT_EQ(count, 400);
}

TEST(WindowHook, CallsAreSkippedWithoutHook) {
  // The slot is process-wide, so it is cleared before and after use and no later test receives
  // calls meant for this one.
  service::set_gui_instance(nullptr);
  EXPECT_EQ(service::gui_instance(), nullptr);
  service::hook_log("nowhere");  // must not crash
  service::hook_add_history("10:00:00", "bytes", "q1", "x", std::nullopt);

  std::ostringstream out;
  service::set_gui_instance(std::make_shared<service::ConsoleHook>(out));
  service::hook_log("somewhere");
  service::set_gui_instance(nullptr);
  // The newline straight after the text shows that one call gives exactly one line.
  EXPECT_NE(out.str().find("] somewhere\n"), std::string::npos);
}

TEST(Headless, ChosenByFlagOrMissingDisplay) {
  struct Case {
    std::vector<std::string> args;
    bool display;
    bool headless;
  };
  // The flag --headless always wins, a missing display forces headless, and an unrelated argument
  // with a display present leaves the window mode.
  for (const Case& c : {Case{{"--headless"}, true, true}, Case{{}, false, true}, Case{{}, true, false},
                        Case{{"--other"}, true, false}, Case{{"--headless"}, false, true}}) {
    EXPECT_EQ(service::wants_headless(c.args, c.display), c.headless)
        << (c.args.empty() ? "" : c.args[0]) << " display=" << c.display;
  }
}

}  // namespace
}  // namespace kirna::testing
