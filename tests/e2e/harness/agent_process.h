// The built kirna-print-agent, run as users run it: copied into a private
// application directory (with its own config.ini and printers.json), started
// `--headless` on a free port, stopped with SIGTERM.
//
// The binary is KIRNA_AGENT_BINARY from the environment when set, else the
// one this build produced.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/harness/process.h"
#include "e2e/harness/temp_dir.h"

namespace kirna::e2e {

struct AgentOptions {
  // config.ini settings besides AgentPort (which is always the free port),
  // written under [DEFAULT] in this order: {"PrinterStruk", "q1"}, ...
  std::vector<std::pair<std::string, std::string>> settings;
  // printers.json text; none = no file.
  std::optional<std::string> printers_json;
  // Further files for the application directory (name → content).
  std::vector<std::pair<std::string, std::string>> files;
  // Environment changes, e.g. {"KIRNA_SPOOLER", "folder:/tmp/x"} or the
  // client_env() of a PrivateCupsd.
  EnvChanges env;
  std::vector<std::string> args{"--headless"};
  std::chrono::milliseconds start_timeout{30s};
};

class AgentProcess {
 public:
  // Starts the agent and waits until GET /health answers 200; throws
  // std::runtime_error with its output when it does not.
  explicit AgentProcess(AgentOptions options = {});
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1"; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The private application directory (config.ini, printers.json live here).
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Standard output lines so far, e.g. "[12:00:01] 🚀 ...".
  std::vector<std::string> output_lines() const { return process_->output_lines(); }
  // Waits for an output line that contains `text`; the line or nullopt.
  std::optional<std::string> wait_for_output(const std::string& text,
                                             std::chrono::milliseconds timeout = 10s) const;
  // SIGTERM and wait; the wait status as text ("exit 0", "signal 15").
  std::string stop();
  bool running() { return process_->running(); }

  static std::filesystem::path binary();

 private:
  bool health_answers() const;

  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace kirna::e2e
