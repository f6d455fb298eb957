// How CUPS answers become the Windows-style failures clients classify.
#include <gtest/gtest.h>

#include "platform/spooler_cups.h"

namespace kirna::platform {
namespace {

// Each case turns a CUPS status and its text into a failure whose what() is the tuple of code,
// calling function and message. The refusing destination and 1025 to 1027 all become code 5 with
// the Windows wording, while 1282 keeps its own number and the CUPS text.
TEST(CupsFailure, SharedMeaningsTakeTheWindowsCodeOthersKeepTheCupsStatus) {
  struct Case {
    long status;
    std::string text;
    std::string expected;
  } cases[] = {
      {1030, "The printer or class does not exist.", "(1801, 'StartDocPrinter', 'The printer name is invalid.')"},
      {1286, "Destination \"q\" is not accepting jobs.", "(5, 'StartDocPrinter', 'Access is denied.')"},
      {1025, "Forbidden", "(5, 'StartDocPrinter', 'Access is denied.')"},
      {1026, "Unauthorized", "(5, 'StartDocPrinter', 'Access is denied.')"},
      {1027, "", "(5, 'StartDocPrinter', 'Access is denied.')"},
      {1282, "Scheduler is not running.", "(1282, 'StartDocPrinter', 'Scheduler is not running.')"},
      // No text from CUPS: the status keyword stands in.
      {1280, "", "(1280, 'StartDocPrinter', 'server-error-internal-error')"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(cups_failure(c.status, c.text, "StartDocPrinter").what(), c.expected.c_str()) << c.status;
  }
}

// Accepted limits run from 1 to 600000 ms inclusive. Zero, one past the top, a sign, a leading
// blank, a fraction, a unit or a value too large for long all give nothing, so the whole text must
// be digits.
TEST(CupsTimeLimit, AWholeNumberOfMillisecondsUpToTenMinutes) {
  struct Case {
    const char* text;
    std::optional<long> ms;
  } cases[] = {
      {"1", 1},        {"250", 250},  {"600000", 600000}, {"0", {}},     {"600001", {}}, {"-5", {}},
      {"", {}},        {"1.5", {}},   {"10s", {}},        {" 100", {}},  {"abc", {}},
      {"99999999999999999999", {}},
  };
  for (const auto& c : cases) {
    auto limit = parse_cups_time_limit(c.text);
    // ASSERT leaves the whole test on a mismatch, so limit is dereferenced only when both sides
    // agree.
    ASSERT_EQ(limit.has_value(), c.ms.has_value()) << c.text;
    if (limit) {
      EXPECT_EQ(limit->count(), *c.ms) << c.text;
    }
  }
}

TEST(CupsTimeLimit, FailureCarriesTheWindowsTimeoutCodeAndSaysWhoDidNotAnswer) {
  // The 10000 ms limit is reported as 10 s, and the socket path is named in the message.
  SpoolerError e = cups_time_limit_failure("/run/cups/cups.sock", std::chrono::milliseconds(10000), "EndDocPrinter");
  EXPECT_STREQ(e.what(),
               "(1460, 'EndDocPrinter', 'This operation returned because the timeout period expired. The print "
               "scheduler at /run/cups/cups.sock gave no answer within 10 s.')");
}

// Code 21 comes from state 5 or from offline-report anywhere in the comma-separated reasons, and
// code 5 from a queue that is not accepting. States 3 and 4 with other reasons, or none, give no
// refusal.
TEST(QueueRefusal, StoppedOrOfflineIsNotReadyAndRejectingIsDenied) {
  struct Case {
    int state;
    bool accepting;
    std::string reasons;
    std::optional<long> code;
  } cases[] = {
      {3, true, "none", {}},
      {4, true, "none", {}},
      {3, true, "", {}},
      {3, true, "toner-low-report", {}},
      {5, true, "paused", 21},
      {3, true, "offline-report", 21},
      {4, true, "media-empty-warning,offline-report", 21},
      {3, false, "none", 5},
      {5, false, "paused", 5},  // refusal wins: nothing would be queued anyway
  };
  for (const auto& c : cases) {
    auto refusal = queue_refusal(c.state, c.accepting, c.reasons);
    ASSERT_EQ(refusal.has_value(), c.code.has_value()) << c.state << " " << c.reasons;
    if (!refusal) continue;
    EXPECT_EQ(refusal->code, *c.code);
    EXPECT_EQ(refusal->message, *c.code == 21 ? "The device is not ready." : "Access is denied.");
  }
}

}  // namespace
}  // namespace kirna::platform
