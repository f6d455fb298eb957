// A private cupsd for trying the agent by hand: one raw queue per name given,
// each delivering to its own capture server whose documents are written to
// <out>/<queue>/<n>.prn. Prints the environment to use and runs until
// SIGINT/SIGTERM.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "e2e/harness/capture_server.h"
#include "e2e/harness/private_cupsd.h"
#include "e2e/harness/temp_dir.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
extern "C" void request_stop(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace kirna::e2e;
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output dir> <queue>...\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  try {
    PrivateCupsd cupsd;
    std::map<std::string, std::unique_ptr<CaptureServer>> printers;
    for (int i = 2; i < argc; ++i) {
      auto capture = std::make_unique<CaptureServer>();
      cupsd.add_raw_queue(argv[i], capture->port());
      fs::create_directories(out / argv[i]);
      printers[argv[i]] = std::move(capture);
    }
    cupsd.set_default(argv[2]);
    std::printf("export CUPS_SERVER=%s\nexport CUPS_STATEDIR=%s\n", cupsd.socket_path().c_str(),
                (cupsd.dir() / "state").c_str());
    std::fflush(stdout);

    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    std::map<std::string, size_t> written;
    while (!g_stop) {
      for (const auto& [queue, capture] : printers) {
        auto docs = capture->documents();
        for (size_t& n = written[queue]; n < docs.size(); ++n) {
          write_file(out / queue / (std::to_string(n + 1) + ".prn"), docs[n]);
          std::printf("%s: document %zu, %zu bytes\n", queue.c_str(), n + 1, docs[n].size());
          std::fflush(stdout);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cups-harness: %s\n", e.what());
    return 1;
  }
  return 0;
}
