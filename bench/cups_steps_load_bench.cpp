// Where the time of one RAW document to CUPS goes, without HTTP in the way:
// the agent's CupsSpooler (open, start, write, end, close) beside a bare
// libcups submission of the same bytes to the same queue, each on one thread
// and on a new thread per document (as the agent serves a new connection),
// and the queue look-ups the spooler could be made of. Same private cupsd
// (unix socket), same queue, same process.
//
// Needs root (a private cupsd). Run: build/bench/cups_steps_load_bench
#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "platform/spooler_cups.h"

namespace {

using namespace kirna;

constexpr const char* kQueue = "kasir";

struct World {
  e2e::PrivateCupsd cupsd;
  e2e::CaptureServer printer;
  World() { cupsd.add_raw_queue(kQueue, printer.port()); }
};

World& world() {
  static World w;
  return w;
}

// A receipt-sized document.
const std::string& receipt_bytes() {
  static const std::string bytes = [] {
    std::string b = "\x1b@";
    for (int i = 0; i < 40; ++i) b += "Kopi susu                 2 x 15.000   30.000\n";
    return b + "\x1dV";
  }();
  return bytes;
}

// cupsd refuses new jobs beyond its active-job limit; start each
// measurement with the queue delivered.
void drain_queue() {
  for (int i = 0; i < 1200 && !world().cupsd.pending_jobs().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

http_t* connect() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

void BM_DocumentThroughCupsSpooler(benchmark::State& state) {
  world();
  drain_queue();
  platform::CupsSpooler spooler;
  for (auto _ : state) {
    try {
      auto h = spooler.open_printer(kQueue);
      spooler.start_doc(h, "KirnaPOS struk");
      spooler.start_page(h);
      spooler.write(h, receipt_bytes());
      spooler.end_page(h);
      spooler.end_doc(h);
      spooler.close_printer(h);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
}
BENCHMARK(BM_DocumentThroughCupsSpooler)->UseRealTime()->Iterations(200)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_DocumentThroughBareLibcups(benchmark::State& state) {
  world();
  drain_queue();
  const std::string& bytes = receipt_bytes();
  for (auto _ : state) {
    http_t* http = connect();
    const int job = http ? cupsCreateJob(http, kQueue, "bench", 0, nullptr) : 0;
    const bool ok = job > 0 &&
                    cupsStartDocument(http, kQueue, job, "bench", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
                    cupsWriteRequestData(http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
                    cupsFinishDocument(http, kQueue) == IPP_STATUS_OK;
    if (http) httpClose(http);
    if (!ok) {
      state.SkipWithError(cupsLastErrorString());
      break;
    }
  }
}
BENCHMARK(BM_DocumentThroughBareLibcups)->UseRealTime()->Iterations(200)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The agent serves every HTTP connection on a new thread, and libcups keeps
// its defaults (server, user, encryption) per thread: the same document
// spooled from a fresh thread each time.
void BM_DocumentThroughCupsSpoolerOnFreshThread(benchmark::State& state) {
  world();
  drain_queue();
  platform::CupsSpooler spooler;
  std::string failure;
  for (auto _ : state) {
    std::thread([&] {
      try {
        auto h = spooler.open_printer(kQueue);
        spooler.start_doc(h, "KirnaPOS struk");
        spooler.start_page(h);
        spooler.write(h, receipt_bytes());
        spooler.end_page(h);
        spooler.end_doc(h);
        spooler.close_printer(h);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }).join();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
}
BENCHMARK(BM_DocumentThroughCupsSpoolerOnFreshThread)
    ->UseRealTime()
    ->Iterations(200)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

void BM_BareLibcupsOnFreshThread(benchmark::State& state) {
  world();
  drain_queue();
  const std::string& bytes = receipt_bytes();
  for (auto _ : state) {
    bool ok = false;
    std::thread([&] {
      http_t* http = connect();
      const int job = http ? cupsCreateJob(http, kQueue, "bench", 0, nullptr) : 0;
      ok = job > 0 &&
           cupsStartDocument(http, kQueue, job, "bench", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
           cupsWriteRequestData(http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
           cupsFinishDocument(http, kQueue) == IPP_STATUS_OK;
      if (http) httpClose(http);
    }).join();
    if (!ok) {
      state.SkipWithError("failed");
      break;
    }
  }
}
BENCHMARK(BM_BareLibcupsOnFreshThread)->UseRealTime()->Iterations(200)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The single round trips, on one open connection.
void BM_GetNamedDest(benchmark::State& state) {
  world();
  http_t* http = connect();
  for (auto _ : state) {
    cups_dest_t* dest = cupsGetNamedDest(http, kQueue, nullptr);
    if (!dest) {
      state.SkipWithError(cupsLastErrorString());
      break;
    }
    cupsFreeDests(1, dest);
  }
  httpClose(http);
}
BENCHMARK(BM_GetNamedDest)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A Get-Printer-Attributes asking only for what the queue-state check reads.
void BM_GetQueueStateAttributes(benchmark::State& state) {
  world();
  http_t* http = connect();
  static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-reasons"};
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   kQueue);
  for (auto _ : state) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
      ippDelete(response);
      state.SkipWithError(cupsLastErrorString());
      break;
    }
    ippDelete(response);
  }
  httpClose(http);
}
BENCHMARK(BM_GetQueueStateAttributes)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
