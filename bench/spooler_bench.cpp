// Cost of one RAW document through the folder spooler, by how many finished
// documents the printer's folder already holds. The folder is read once per
// printer (outside the timed loop, by a first document); each document then
// takes its number from the printer's counter file, so the cost should not
// grow with the folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/spooler_folder.h"

namespace {
namespace fs = std::filesystem;

void BM_FolderSpoolerDocument(benchmark::State& state) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("kirna-bench-" + std::to_string(rd()));
  fs::create_directories(root / "kasir");
  for (long i = 1; i <= state.range(0); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06ld-old.prn", i);
    std::ofstream(root / "kasir" / name) << "x";
  }
  kirna::platform::FolderSpooler spooler(root);
  const std::string receipt(2048, '\x1b');
  auto print = [&] {
    auto h = spooler.open_printer("kasir");
    spooler.start_doc(h, "KirnaPOS STRUK");
    spooler.start_page(h);
    spooler.write(h, receipt);
    spooler.end_page(h);
    spooler.end_doc(h);
    spooler.close_printer(h);
  };
  print();  // reads the folder once
  for (auto _ : state) print();
  state.SetItemsProcessed(state.iterations());
  fs::remove_all(root);
}
BENCHMARK(BM_FolderSpoolerDocument)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
