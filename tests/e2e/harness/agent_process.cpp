/*
 * Runs the agent as its own process from a private copy in a temporary directory, and gives tests
 * its port and output. The constructor copies the binary there and writes config.ini with a free
 * port and any requested files. It then spawns the copy with that directory as its working
 * directory and polls GET /health until the agent answers 200 or the child exits. On failure it
 * stops the child and throws with its output; stop and the destructor end the process through
 * ChildProcess.
 */
#include "e2e/harness/agent_process.h"

#include <httplib.h>

#include <cstdlib>
#include <stdexcept>

#include "e2e/harness/wait.h"

namespace kirna::e2e {

std::filesystem::path AgentProcess::binary() {
  // An empty value counts as unset, so the default compiled into the build, if any, still applies.
  if (const char* path = std::getenv("KIRNA_AGENT_BINARY"); path != nullptr && *path != '\0') {
    return path;
  }
#ifdef KIRNA_AGENT_BINARY
  return KIRNA_AGENT_BINARY;
#else
  throw std::runtime_error("set KIRNA_AGENT_BINARY to the built kirna-print-agent");
#endif
}

AgentProcess::AgentProcess(AgentOptions options) : dir_("kirna-agent-") {
  const auto source = binary();
  if (!std::filesystem::exists(source)) {
    throw std::runtime_error("agent binary not found: " + source.string());
  }
  const auto program = dir() / source.filename();
  std::filesystem::copy_file(source, program);

  port_ = free_port();
  std::string ini = "[DEFAULT]\nAgentPort = " + std::to_string(port_) + "\n";
  for (const auto& [key, value] : options.settings) ini += key + " = " + value + "\n";
  write_file(dir() / "config.ini", ini);
  if (options.printers_json) write_file(dir() / "printers.json", *options.printers_json);
  for (const auto& [name, content] : options.files) write_file(dir() / name, content);

  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  process_ = std::make_unique<ChildProcess>(argv, SpawnOptions{options.env, dir(), std::nullopt});

  // The wait also ends when the child exits, so a crashing agent fails at once instead of after
  // start_timeout.
  bool up = poll_until([this] { return !process_->running() || health_answers(); },
                       options.start_timeout, 20ms);
  if (!up || !process_->running()) {
    // The child is stopped first because finished_output joins the reader thread, which ends only
    // when the pipe closes.
    std::string status = process_->stop(5s);
    std::string output;
    for (const auto& line : process_->finished_output()) output += line + "\n";
    throw std::runtime_error("agent did not answer /health on port " + std::to_string(port_) +
                             " (" + status + "); output:\n" + output);
  }
}

AgentProcess::~AgentProcess() { stop(); }

bool AgentProcess::health_answers() const {
  httplib::Client client(host(), port_);
  client.set_connection_timeout(1);
  client.set_read_timeout(2);
  auto response = client.Get("/health");
  return response && response->status == 200;
}

std::optional<std::string> AgentProcess::wait_for_output(const std::string& text,
                                                         std::chrono::milliseconds timeout) const {
  return process_->wait_for_line(
      [&](const std::string& line) { return line.find(text) != std::string::npos; }, timeout);
}

std::string AgentProcess::stop() { return process_->stop(10s); }

}  // namespace kirna::e2e
