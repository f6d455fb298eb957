// Load on the built agent (headless, real HTTP): /print throughput to the
// folder spooler and to a CUPS raw queue with 1 and 16 concurrent clients,
// and the latency of a /print-raw receipt beside a bare libcups RAW
// submission of the same bytes to the same queue, in the same run.
//
// Needs root (a private cupsd). Run through bench/jobs-load.sh.
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/harness/agent_process.h"
#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/temp_dir.h"
#include "render/receipt.h"
#include "settings/config.h"

namespace {

using nlohmann::json;
using namespace kirna;

constexpr const char* kToken = "bench-token";

const json kSale = {{"noinvoice", "INV-1"}, {"tanggal", "01/02/2024"}, {"jam", "10:11"}, {"kasir", "Budi"},
                    {"toko", "Toko Maju"}, {"total", 152500}, {"tunai", 200000}, {"kembali", 47500},
                    {"items", {{{"nama", "Kopi susu"}, {"qty", 2}, {"harga", 75000}},
                               {{"nama", "Roti bakar"}, {"qty", 1}, {"harga", 2500}}}}};

struct World {
  e2e::PrivateCupsd cupsd;
  e2e::CaptureServer printer;
  e2e::TempDir folder{"kirna-bench-folder-"};
  // A folder spooler whose printer already holds 10,000 documents.
  e2e::TempDir full_folder{"kirna-bench-full-folder-"};
  std::unique_ptr<e2e::AgentProcess> cups_agent;
  std::unique_ptr<e2e::AgentProcess> folder_agent;
  std::unique_ptr<e2e::AgentProcess> full_folder_agent;

  World() {
    cupsd.add_raw_queue("kasir", printer.port());
    std::filesystem::create_directories(folder.path() / "kasir");
    const std::vector<std::pair<std::string, std::string>> cfg{
        {"PrinterStruk", "kasir"}, {"CetakLogo", "tidak"}, {"ApiToken", kToken}};
    e2e::AgentOptions a;
    a.settings = cfg;
    a.env = cupsd.client_env();
    a.env["KIRNA_SPOOLER"] = "cups";
    cups_agent = std::make_unique<e2e::AgentProcess>(a);
    e2e::AgentOptions b;
    b.settings = cfg;
    b.env["KIRNA_SPOOLER"] = "folder:" + folder.path().string();
    folder_agent = std::make_unique<e2e::AgentProcess>(b);
    std::filesystem::create_directories(full_folder.path() / "kasir");
    for (int i = 1; i <= 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%06d-KirnaPOS STRUK.prn", i);
      std::ofstream(full_folder.path() / "kasir" / name) << "x";
    }
    e2e::AgentOptions c;
    c.settings = cfg;
    c.env["KIRNA_SPOOLER"] = "folder:" + full_folder.path().string();
    full_folder_agent = std::make_unique<e2e::AgentProcess>(c);
  }
};

World& world() {
  static World w;
  return w;
}

std::atomic<long> next_job{0};

// cupsd refuses new jobs beyond its active-job limit; start each CUPS
// measurement with the queue delivered.
void drain_cups_queue() {
  for (int i = 0; i < 1200 && !world().cupsd.pending_jobs().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void print_jobs(benchmark::State& state, e2e::AgentProcess& agent) {
  httplib::Client c(agent.host(), agent.port());
  c.set_read_timeout(60, 0);
  const httplib::Headers headers{{"X-Api-Token", kToken}};
  for (auto _ : state) {
    const json body{{"job_id", "bench-" + std::to_string(next_job++)}, {"raw", "G0AKSGFsbwoKHVYA"}};
    auto r = c.Post("/print", headers, body.dump(), "application/json");
    if (!r || r->status != 200) {
      state.SkipWithError("print failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PrintToFolder(benchmark::State& state) { print_jobs(state, *world().folder_agent); }
void BM_PrintToFolderOf10000(benchmark::State& state) { print_jobs(state, *world().full_folder_agent); }
void BM_PrintToCups(benchmark::State& state) {
  if (state.thread_index() == 0) drain_cups_queue();
  print_jobs(state, *world().cups_agent);
}
BENCHMARK(BM_PrintToFolder)->Threads(1)->Threads(16)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PrintToFolderOf10000)->Threads(1)->Threads(16)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PrintToCups)->Threads(1)->Threads(16)->UseRealTime()->MinTime(3);

// The agent serves each HTTP connection on a thread of its own, and libcups
// keeps its defaults per thread, so a thread's first document costs more than
// later ones. Both sides are measured both ways: one connection (thread)
// for every document, and one kept-alive connection (thread) for all.
void receipt_through_print_raw(benchmark::State& state, bool keep_alive) {
  auto& agent = *world().cups_agent;
  drain_cups_queue();
  httplib::Client c(agent.host(), agent.port());
  c.set_read_timeout(60, 0);
  c.set_keep_alive(keep_alive);
  // As browsers do; without it the body waits for the agent's delayed ACK
  // of the headers on a kept-alive connection (≈ 40 ms).
  c.set_tcp_nodelay(true);
  const std::string body = kSale.dump();
  for (auto _ : state) {
    auto r = c.Post("/print-raw", body, "application/json");
    if (!r || r->status != 200) {
      state.SkipWithError("print-raw failed");
      break;
    }
  }
}
void BM_ReceiptThroughPrintRaw(benchmark::State& state) { receipt_through_print_raw(state, false); }
void BM_ReceiptThroughPrintRawKeepAlive(benchmark::State& state) { receipt_through_print_raw(state, true); }
BENCHMARK(BM_ReceiptThroughPrintRaw)->UseRealTime()->Iterations(200)->Repetitions(3);
BENCHMARK(BM_ReceiptThroughPrintRawKeepAlive)->UseRealTime()->Iterations(200)->Repetitions(3);

// The same receipt bytes straight through libcups: one connection, one RAW
// job per document, as a minimal client would do it.
bool submit_bare(const std::string& bytes) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  const int job = http ? cupsCreateJob(http, "kasir", "bench", 0, nullptr) : 0;
  const bool ok = job > 0 &&
                  cupsStartDocument(http, "kasir", job, "bench", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
                  cupsWriteRequestData(http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
                  cupsFinishDocument(http, "kasir") == IPP_STATUS_OK;
  if (http) httpClose(http);
  return ok;
}

void receipt_through_bare_libcups(benchmark::State& state, bool fresh_thread) {
  world();
  settings::Settings s;
  s.PRINTER_STRUK = "kasir";
  s.CETAK_LOGO = false;
  settings::CFG.replace(s);
  const std::string bytes = render::generate_receipt_bytes(kSale);
  drain_cups_queue();
  for (auto _ : state) {
    bool ok = false;
    if (fresh_thread) {
      std::thread([&] { ok = submit_bare(bytes); }).join();
    } else {
      ok = submit_bare(bytes);
    }
    if (!ok) {
      state.SkipWithError(cupsLastErrorString());
      break;
    }
  }
}
void BM_ReceiptThroughBareLibcups(benchmark::State& state) { receipt_through_bare_libcups(state, false); }
void BM_ReceiptThroughBareLibcupsFreshThread(benchmark::State& state) { receipt_through_bare_libcups(state, true); }
BENCHMARK(BM_ReceiptThroughBareLibcups)->UseRealTime()->Iterations(200)->Repetitions(3);
BENCHMARK(BM_ReceiptThroughBareLibcupsFreshThread)->UseRealTime()->Iterations(200)->Repetitions(3);

}  // namespace
