// The CUPS backend against a real private cupsd whose raw queues deliver to
// a capture server.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/silent_server.h"
#include "e2e/harness/wait.h"
#include "platform/spooler_cups.h"

namespace kirna::e2e {
namespace {

using platform::CupsSpooler;
using platform::PrinterHandle;
using platform::SpoolerError;

std::string every_byte_value() {
  // 256 bytes, one of each value from 0 to 255.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// The whole document in the order the agent sends it, closing the handle on
// every path.
void print_document(CupsSpooler& spooler, const std::string& printer, const std::string& bytes,
                    const std::string& doc_name = "Kirna e2e") {
  // The handle is opened outside the try, so a failed open has nothing to close. Any later failure
  // closes the handle, then rethrows the error.
  PrinterHandle h = spooler.open_printer(printer);
  try {
    spooler.start_doc(h, doc_name);
    spooler.start_page(h);
    spooler.write(h, bytes);
    spooler.end_page(h);
    spooler.end_doc(h);
  } catch (...) {
    spooler.close_printer(h);
    throw;
  }
  spooler.close_printer(h);
}

class CupsSpoolerTest : public ::testing::Test {
 protected:
  // Every test starts with a raw queue "kasir" that delivers to the capture server.
  void SetUp() override { cupsd.add_raw_queue("kasir", printer.port()); }

  PrivateCupsd cupsd;  // a cupsd that cannot start fails the test here
  CaptureServer printer;
  // Declared after cupsd, so it is destroyed before the scheduler shuts down.
  CupsSpooler spooler;
};

TEST_F(CupsSpoolerTest, ListsEveryQueueInNameOrderWithTheDefault) {
  cupsd.add_raw_queue("zeta", printer.port());
  cupsd.add_raw_queue("Alpha", printer.port());
  // Makes the new queue "zeta" the default instead of "kasir".
  cupsd.set_default("zeta");

  auto names = spooler.enum_printers();
  std::vector<std::string> expected{"Alpha", "kasir", "zeta"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(spooler.default_printer(), "zeta");
}

TEST_F(CupsSpoolerTest, RawDocumentArrivesByteForByte) {
  // Every byte value, then a body large enough to need several socket writes.
  std::string bytes = every_byte_value();
  // 2001 copies of the 256 values give 512,256 bytes in one document.
  for (int i = 0; i < 2000; ++i) bytes += every_byte_value();

  print_document(spooler, "kasir", bytes);

  auto docs = printer.wait_for(1);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_TRUE(docs[0] == bytes) << "captured " << docs[0].size() << " bytes of " << bytes.size();
  // Once the document is captured, the scheduler must not keep the job pending.
  EXPECT_TRUE(poll_until([&] { return cupsd.pending_jobs().empty(); }, 15s));
}

TEST_F(CupsSpoolerTest, QueueNamesAreMatchedWithoutRegardToCase) {
  // "KASIR" must reach the queue created as "kasir".
  print_document(spooler, "KASIR", "\x1b@hello\n");
  auto docs = printer.wait_for(1);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0], "\x1b@hello\n");
}

struct RefusedCase {
  std::string label;
  // Changes the scheduler before printing, for example by stopping or rejecting "kasir". It is
  // empty for the name cases.
  std::function<void(PrivateCupsd&)> arrange;
  std::string printer;
  long code;
  std::string function;
  std::string message;
};

// gtest prints a parameter's label with this instead of dumping the struct and its std::function.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class CupsRefusalTest : public CupsSpoolerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CupsRefusalTest, FailsWithTheWindowsMeaningAndLeavesNoJobBehind) {
  const RefusedCase& c = GetParam();
  c.arrange(cupsd);

  try {
    print_document(spooler, c.printer, "\x1b@refused\n");
    FAIL() << "the document was accepted";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.code(), c.code) << e.what();
    EXPECT_EQ(e.function(), c.function) << e.what();
    EXPECT_EQ(e.message(), c.message) << e.what();
  }
  // A refusal at any step must leave no pending job behind.
  EXPECT_EQ(cupsd.pending_jobs(), std::vector<std::string>{});

  // The queue works again once the cause is gone, and only the new document
  // arrives.
  if (c.printer == "kasir") {
    cupsd.start_queue("kasir");
    cupsd.accept_queue("kasir");
    print_document(spooler, "kasir", "after");
    auto docs = printer.wait_for(1);
    // Only "after" arrives, so the refused document never reached the printer.
    EXPECT_EQ(docs, std::vector<std::string>{"after"});
  }
}

// The three name cases fail at OpenPrinter with 1801. A stopped or rejecting queue opens, then
// fails at StartDocPrinter with 21 or 5 and the texts shown.
INSTANTIATE_TEST_SUITE_P(
    Queues, CupsRefusalTest,
    ::testing::Values(
        RefusedCase{"UnknownQueue", [](PrivateCupsd&) {}, "gudang", 1801, "OpenPrinter",
                    "The printer name is invalid."},
        RefusedCase{"EmptyName", [](PrivateCupsd&) {}, "", 1801, "OpenPrinter",
                    "The printer name is invalid."},
        RefusedCase{"InstanceName", [](PrivateCupsd&) {}, "kasir/draft", 1801, "OpenPrinter",
                    "The printer name is invalid."},
        RefusedCase{"StoppedQueue", [](PrivateCupsd& d) { d.stop_queue("kasir"); }, "kasir", 21,
                    "StartDocPrinter", "The device is not ready."},
        RefusedCase{"RejectingQueue", [](PrivateCupsd& d) { d.reject_queue("kasir"); }, "kasir", 5,
                    "StartDocPrinter", "Access is denied."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; });

TEST_F(CupsSpoolerTest, SchedulerDownIsReportedAsSuchNotAsAnUnknownPrinter) {
  cupsd.shut_down();

  try {
    spooler.open_printer("kasir");
    FAIL() << "opened a printer with the scheduler down";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.function(), "OpenPrinter");
    EXPECT_EQ(e.code(), 1282) << e.what();  // CUPS's service-unavailable status
    EXPECT_NE(e.code(), 1801);
  }
  // Listing throws, but default_printer returns an empty name instead of throwing.
  EXPECT_THROW(spooler.enum_printers(), SpoolerError);
  EXPECT_EQ(spooler.default_printer(), "");
}

TEST_F(CupsSpoolerTest, SchedulerGoneMidDocumentFailsTheDocumentAndStillCloses) {
  PrinterHandle h = spooler.open_printer("kasir");
  spooler.start_doc(h, "cut off");
  // The scheduler goes away after the document has started. The following calls must fail in one
  // of the writing steps, not hang or succeed.
  cupsd.shut_down();

  std::string failed_at;
  try {
    spooler.start_page(h);
    // 256 KiB is sent so the loss can show in the write itself or only at end_doc. failed_at
    // records the first function that failed.
    spooler.write(h, std::string(256 * 1024, 'x'));
    spooler.end_page(h);
  } catch (const SpoolerError& e) {
    failed_at = e.function();
  }
  try {
    spooler.end_doc(h);
  } catch (const SpoolerError& e) {
    if (failed_at.empty()) failed_at = e.function();
  }
  // Closing is not wrapped in a try, so it must not throw even though the document failed.
  spooler.close_printer(h);
  EXPECT_TRUE(failed_at == "WritePrinter" || failed_at == "EndDocPrinter") << "failed at '" << failed_at << "'";
}

TEST_F(CupsSpoolerTest, APrinterThatDoesNotAnswerIsNotReady) {
  // free_port returns a port with no listener, so the backend cannot deliver and keeps retrying.
  cupsd.add_raw_queue("mati", free_port());  // nothing listens there

  // The first job is taken; while the backend keeps trying, CUPS reports
  // the printer offline.
  print_document(spooler, "mati", "first");
  // Polls lpstat for up to 30 s until CUPS marks the printer offline.
  ASSERT_TRUE(poll_until(
      [&] { return cupsd.admin({"lpstat", "-l", "-p", "mati"}).find("offline-report") != std::string::npos; },
      30s))
      << cupsd.admin({"lpstat", "-l", "-p", "mati"});

  try {
    print_document(spooler, "mati", "second");
    FAIL() << "an offline printer took the document";
  } catch (const SpoolerError& e) {
    // While the printer is marked offline, a new document is refused at StartDocPrinter with code
    // 21.
    EXPECT_EQ(e.code(), 21) << e.what();
    EXPECT_EQ(e.function(), "StartDocPrinter");
  }
  // Only the first job waits for the printer; the refused one was never queued.
  EXPECT_EQ(cupsd.pending_jobs().size(), 1u);
}

TEST_F(CupsSpoolerTest, ADocumentClosedBeforeItsEndIsDroppedNotHeld) {
  PrinterHandle h = spooler.open_printer("kasir");
  spooler.start_doc(h, "abandoned");
  spooler.start_page(h);
  spooler.write(h, "half a receipt");
  // Closing without end_page or end_doc must drop the job, not leave it held.
  spooler.close_printer(h);

  EXPECT_TRUE(poll_until([&] { return cupsd.pending_jobs().empty(); }, 15s))
      << "held jobs remain after close";
  // Jobs of one queue are delivered in order: when the next one has arrived
  // alone, the dropped one was never sent.
  print_document(spooler, "kasir", "next");
  auto docs = printer.wait_for(1);
  EXPECT_EQ(docs, std::vector<std::string>{"next"});
}

TEST_F(CupsSpoolerTest, ConcurrentHandlesOnManyThreadsEachDeliverTheirOwnDocument) {
  constexpr int kThreads = 8;
  constexpr int kDocsPerThread = 4;
  std::vector<std::string> sent;
  for (int t = 0; t < kThreads; ++t) {
    for (int d = 0; d < kDocsPerThread; ++d) {
      // Each document starts with its own thread and index, so all 32 are distinct and any mix-up
      // shows.
      sent.push_back("thread " + std::to_string(t) + " doc " + std::to_string(d) + "\n" +
                     every_byte_value());
    }
  }
  // Each thread writes only its own slot, so the failures are collected without a lock.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        // All threads share one CupsSpooler, and each opens its own handle per document.
        for (int d = 0; d < kDocsPerThread; ++d) print_document(spooler, "kasir", sent[t * kDocsPerThread + d]);
      } catch (const std::exception& e) {
        failures[t] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");

  // Waits up to 60 s for all 32 documents. Both lists are sorted because the order across threads
  // is not fixed.
  auto docs = printer.wait_for(sent.size(), 60s);
  std::sort(docs.begin(), docs.end());
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(docs, sent);
}

// A scheduler that accepts connections but does not answer, reached with a
// short time limit. libcups keeps the server per thread: set here, it holds
// for this thread's calls only.
class UnansweringSchedulerTest : public ::testing::Test {
 protected:
  // Points this thread's libcups at the silent server. TearDown resets it to the default so later
  // tests on this thread reach the usual scheduler.
  void SetUp() override { cupsSetServer(scheduler.address().c_str()); }
  void TearDown() override { cupsSetServer(nullptr); }

  SilentServer scheduler;
  // A 300 ms limit on each scheduler call.
  CupsSpooler spooler{std::chrono::milliseconds(300)};
};

TEST_F(UnansweringSchedulerTest, EveryCallFailsWithTimeoutWithinTheLimit) {
  const auto started = std::chrono::steady_clock::now();
  try {
    spooler.open_printer("kasir");
    FAIL() << "opened a printer on a scheduler that does not answer";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.code(), 1460) << e.what();
    EXPECT_EQ(e.function(), "OpenPrinter");
    // The message names the scheduler's host (its address up to the ':') and the limit in seconds:
    // 300 ms gives "0.3 s".
    EXPECT_EQ(e.message(), "This operation returned because the timeout period expired. The print scheduler at " +
                               scheduler.address().substr(0, scheduler.address().find(':')) +
                               " gave no answer within 0.3 s.");
  }
  // Far below libcups's own minute, with room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // At least one connection shows the time limit came from waiting on the scheduler, not from
  // failing to connect.
  EXPECT_GE(scheduler.connections(), 1);

  try {
    spooler.enum_printers();
    FAIL() << "listed printers of a scheduler that does not answer";
  } catch (const SpoolerError& e) {
    EXPECT_EQ(e.code(), 1460) << e.what();
  }
  // As with a scheduler that is down, default_printer returns an empty name instead of throwing.
  EXPECT_EQ(spooler.default_printer(), "");
}

TEST(CupsSchedulerHangingUp, FailsWithAClearTextNotSuccess) {
  // hang_up=true makes the server close each connection without a reply.
  SilentServer scheduler(/*hang_up=*/true);
  cupsSetServer(scheduler.address().c_str());
  CupsSpooler spooler{std::chrono::milliseconds(2000)};
  // ADD_FAILURE and EXPECT record a failure and carry on, so the cupsSetServer(nullptr) reset at
  // the end is still reached.
  try {
    spooler.open_printer("kasir");
    ADD_FAILURE() << "opened a printer on a scheduler that hung up";
  } catch (const SpoolerError& e) {
    // The server hung up at once, so this must not be reported as a timeout.
    EXPECT_NE(e.code(), 1460) << e.what();  // it answered at once, with nothing
    // The message must not be the text for errno 0, and it must say that the exchange ended
    // without an answer.
    EXPECT_NE(e.message(), std::strerror(0)) << e.what();
    EXPECT_NE(e.message().find("ended the exchange without an answer"), std::string::npos) << e.what();
  }
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace kirna::e2e
