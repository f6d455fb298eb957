// spool_raw's clean-up on every path, and the classification of failures.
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

struct StepCase {
  std::vector<std::string> failing;  // functions that fail
  std::vector<std::string> calls;    // every call, in order
  std::string reported;              // the function named by the failure
};

class SpoolRawFailureTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(SpoolRawFailureTest, EndsWhatWasStartedAndClosesWhatWasOpened) {
  const StepCase& c = GetParam();
  FakeSpooler spooler;
  for (const auto& fn : c.failing) spooler.fail("q1", {fn, 31, fn + " failed here."});

  try {
    service::spool_raw(&spooler, "q1", "\x1b@data", "KirnaPOS STRUK");
    FAIL() << "no failure reported";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.function(), c.reported);
    EXPECT_EQ(std::string(e.what()), "(31, '" + c.reported + "', '" + c.reported + " failed here.')");
  }
  EXPECT_EQ(spooler.calls(), c.calls);
  EXPECT_EQ(spooler.open_handles(), 0);
}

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

}  // namespace
}  // namespace kirna::testing
