// spool_raw's clean-up on every path, and the classification of failures.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "service/classify_win_error.h"
#include "service/spool_raw.h"
#include "support/fake_spooler.h"

namespace kirna::testing {
namespace {

using platform::SpoolerError;

// Each case lists the fake spooler functions made to fail, the exact log of calls spool_raw must
// leave, and the function the thrown SpoolerError must name.
struct StepCase {
  std::vector<std::string> failing;  // functions that fail
  std::vector<std::string> calls;    // every call, in order
  std::string reported;              // the function named by the failure
};

class SpoolRawFailureTest : public ::testing::TestWithParam<StepCase> {};

// The thrown SpoolerError's what() must read as a tuple of code, function and message. Afterwards
// the call log must match and no handle may stay open, so every successful OpenPrinter was matched
// by a ClosePrinter.
TEST_P(SpoolRawFailureTest, EndsWhatWasStartedAndClosesWhatWasOpened) {
  const StepCase& c = GetParam();
  FakeSpooler spooler;
  // Failures are set for printer "q1" only, each with code 31 and a message built from the
  // function's name, so the expected what() text can be built the same way.
  for (const auto& fn : c.failing) spooler.fail("q1", {fn, 31, fn + " failed here."});

  try {
    service::spool_raw(&spooler, "q1", "\x1b@data", "KirnaPOS STRUK");
    // Reached only when spool_raw returns normally, which no case allows.
    FAIL() << "no failure reported";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.function(), c.reported);
    EXPECT_EQ(std::string(e.what()), "(31, '" + c.reported + "', '" + c.reported + " failed here.')");
  }
  // Checked after the catch, so clean-up calls made while the failure unwinds are part of the log.
  EXPECT_EQ(spooler.calls(), c.calls);
  EXPECT_EQ(spooler.open_handles(), 0);
}

// Each case fails one step, logged with " failed" and followed by nothing of its own. Once
// StartDocPrinter has succeeded, EndDocPrinter follows any later failure. EndPagePrinter is
// skipped when StartPagePrinter or WritePrinter fails. ClosePrinter follows once OpenPrinter has
// succeeded. A failed OpenPrinter leaves the single call alone.
INSTANTIATE_TEST_SUITE_P(
    EverySteps, SpoolRawFailureTest,
    ::testing::Values(
        StepCase{{"OpenPrinter"}, {"OpenPrinter q1 failed"}, "OpenPrinter"},
        StepCase{{"StartDocPrinter"}, {"OpenPrinter q1", "StartDocPrinter q1 failed", "ClosePrinter q1"}, "StartDocPrinter"},
        StepCase{{"StartPagePrinter"},
                 {"OpenPrinter q1", "StartDocPrinter q1", "StartPagePrinter q1 failed", "EndDocPrinter q1", "ClosePrinter q1"},
                 "StartPagePrinter"},
        StepCase{{"WritePrinter"},
                 {"OpenPrinter q1", "StartDocPrinter q1", "StartPagePrinter q1", "WritePrinter q1 failed", "EndDocPrinter q1",
                  "ClosePrinter q1"},
                 "WritePrinter"},
        StepCase{{"EndPagePrinter"},
                 {"OpenPrinter q1", "StartDocPrinter q1", "StartPagePrinter q1", "WritePrinter q1", "EndPagePrinter q1 failed",
                  "EndDocPrinter q1", "ClosePrinter q1"},
                 "EndPagePrinter"},
        StepCase{{"EndDocPrinter"},
                 {"OpenPrinter q1", "StartDocPrinter q1", "StartPagePrinter q1", "WritePrinter q1", "EndPagePrinter q1",
                  "EndDocPrinter q1 failed", "ClosePrinter q1"},
                 "EndDocPrinter"},
        // When the clean-up EndDocPrinter fails too, its failure is reported.
        StepCase{{"WritePrinter", "EndDocPrinter"},
                 {"OpenPrinter q1", "StartDocPrinter q1", "StartPagePrinter q1", "WritePrinter q1 failed",
                  "EndDocPrinter q1 failed", "ClosePrinter q1"},
                 "EndDocPrinter"}));

// The bytes are built with an explicit length of 5 so the leading NUL is kept. They must reach the
// document unchanged, under the given name, through the full seven-call sequence.
TEST(SpoolRaw, SendsAllBytesAsOneRawDocument) {
  FakeSpooler spooler;
  const std::string bytes("\x00\x1b\x0c\xff\n", 5);
  service::spool_raw(&spooler, "q1", bytes, "KirnaPOS 123");
  const auto docs = spooler.documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].printer, "q1");
  EXPECT_EQ(docs[0].name, "KirnaPOS 123");
  EXPECT_EQ(docs[0].bytes, bytes);
  EXPECT_EQ(spooler.calls(), (std::vector<std::string>{"OpenPrinter q1", "StartDocPrinter q1", "StartPagePrinter q1",
                                                       "WritePrinter q1", "EndPagePrinter q1", "EndDocPrinter q1",
                                                       "ClosePrinter q1"}));
  EXPECT_EQ(spooler.open_handles(), 0);
}

// With a null spooler there is nothing to call. The failure is a PrintingUnavailable, and it
// classifies as UNKNOWN.
TEST(SpoolRaw, WithoutSpoolerFailsAsUnknownWithoutCallingAnything) {
  try {
    service::spool_raw(nullptr, "q1", "x", "doc");
    FAIL() << "no failure reported";
  } catch (const service::PrintingUnavailable& e) {
    EXPECT_EQ(service::_classify_win_error(e), "UNKNOWN");
  }
}

struct ClassifyCase {
  std::string text;
  std::string code;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, ByFailureText) { EXPECT_EQ(service::_classify_win_error(GetParam().text), GetParam().code); }

// Text matching ignores case and accepts English and Indonesian wording. "access" alone is not
// enough for PERMISSION_DENIED. Unrecognised text and the empty string both give UNKNOWN.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"(1801, 'OpenPrinter', 'The printer name is invalid.')", "PRINTER_NOT_FOUND"},
        ClassifyCase{"(1801, 'OpenPrinter', 'Nama printer tidak valid.')", "PRINTER_NOT_FOUND"},
        ClassifyCase{"Printer NOT FOUND", "PRINTER_NOT_FOUND"},
        ClassifyCase{"printer Tidak Ditemukan", "PRINTER_NOT_FOUND"},
        ClassifyCase{"not found while offline", "PRINTER_NOT_FOUND"},  // the first row wins
        ClassifyCase{"(21, 'StartDocPrinter', 'The device is not ready.')", "PRINTER_OFFLINE"},
        ClassifyCase{"Printer is OFFLINE", "PRINTER_OFFLINE"},
        ClassifyCase{"perangkat tidak siap", "PRINTER_OFFLINE"},
        ClassifyCase{"(5, 'OpenPrinter', 'Access is denied.')", "PERMISSION_DENIED"},
        ClassifyCase{"denied: no access", "PERMISSION_DENIED"},
        ClassifyCase{"access only", "UNKNOWN"},
        ClassifyCase{"(1460, 'WritePrinter', 'This operation returned because the timeout period expired.')", "TIMEOUT"},
        ClassifyCase{"connection timed out", "TIMEOUT"},
        ClassifyCase{"(1286, 'StartDocPrinter', 'Destination is not accepting jobs.')", "UNKNOWN"},
        ClassifyCase{"", "UNKNOWN"}));

struct CodeCase {
  long code;
  std::string message;
  std::string expected;
};

class ClassifyByCodeTest : public ::testing::TestWithParam<CodeCase> {};

// A spooler failure is classified by its code whatever its message says, in
// whatever language; a code of no known meaning leaves it to the text.
TEST_P(ClassifyByCodeTest, SpoolerFailureByCodeThenByText) {
  const CodeCase& c = GetParam();
  // Each error names OpenPrinter. On a mismatch the code and message are streamed out to show
  // which row failed.
  EXPECT_EQ(service::_classify_win_error(SpoolerError(c.code, "OpenPrinter", c.message)), c.expected)
      << c.code << " " << c.message;
}

// Codes 1801, 3012, 1905, 67 and 53 give PRINTER_NOT_FOUND. Codes 21, 28 and 1722 give
// PRINTER_OFFLINE, 5 gives PERMISSION_DENIED, and 1460, 121 and 258 give TIMEOUT. The other codes
// here, including 0 and the 31 used by the step tests, fall back to the message.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyByCodeTest,
    ::testing::Values(
        CodeCase{1801, "Nama printer tidak valid.", "PRINTER_NOT_FOUND"},
        CodeCase{1801, "Invalid printer name.", "PRINTER_NOT_FOUND"},  // Wine's wording
        CodeCase{3012, "", "PRINTER_NOT_FOUND"},
        CodeCase{1905, "x", "PRINTER_NOT_FOUND"},
        CodeCase{67, "The network name cannot be found.", "PRINTER_NOT_FOUND"},
        CodeCase{53, "x", "PRINTER_NOT_FOUND"},
        CodeCase{21, "Perangkat belum siap.", "PRINTER_OFFLINE"},
        CodeCase{28, "The printer is out of paper.", "PRINTER_OFFLINE"},
        CodeCase{1722, "The RPC server is unavailable.", "PRINTER_OFFLINE"},
        CodeCase{5, "Akses ditolak.", "PERMISSION_DENIED"},
        // The code wins over a message that reads like another class.
        CodeCase{5, "Printer not found", "PERMISSION_DENIED"},
        CodeCase{21, "Access is denied.", "PRINTER_OFFLINE"},
        CodeCase{1460, "This operation returned because the timeout period expired.", "TIMEOUT"},
        CodeCase{1460, "Success", "TIMEOUT"},
        CodeCase{121, "The semaphore timeout period has expired.", "TIMEOUT"},
        CodeCase{258, "The wait operation timed out.", "TIMEOUT"},
        // Codes of no class of their own: the text decides, by the same table.
        CodeCase{1280, "Success", "UNKNOWN"},
        CodeCase{1280, "Connection timed out", "TIMEOUT"},
        CodeCase{1282, "The print scheduler at /run/cups/cups.sock is not reachable.", "UNKNOWN"},
        CodeCase{31, "Printer is offline", "PRINTER_OFFLINE"},
        CodeCase{6, "The handle is invalid.", "UNKNOWN"},
        CodeCase{0, "not found", "PRINTER_NOT_FOUND"}));

// A plain runtime_error whose text looks like a spooler tuple with code 5 still goes by its words.
// The result is PRINTER_NOT_FOUND rather than PERMISSION_DENIED, so only a real SpoolerError has
// its code read.
TEST(Classify, FailuresOtherThanTheSpoolersGoByTheirText) {
  EXPECT_EQ(service::_classify_win_error(std::runtime_error("(5, 'OpenPrinter', 'printer not found')")),
            "PRINTER_NOT_FOUND");
  EXPECT_EQ(service::_classify_win_error(std::runtime_error("request timed out")), "TIMEOUT");
}

}  // namespace
}  // namespace kirna::testing
