// A private CUPS scheduler for end-to-end tests: its own configuration,
// state, spool and logs in a temporary directory, reached through a unix
// socket in that directory. No system cupsd is touched.
//
// While it lives, CUPS_SERVER (and CUPS_STATEDIR) of this process point at
// it, so libcups in this process and every child started afterwards use it;
// the destructor restores the previous values. Use one at a time per process.
// Must run as root (cupsd drops to User lp for backends).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/process.h"
#include "e2e/harness/temp_dir.h"

namespace kirna::e2e {

class PrivateCupsd {
 public:
  // Starts cupsd and waits until the scheduler answers; throws
  // std::runtime_error (with the tail of its error log) when it cannot.
  explicit PrivateCupsd(std::chrono::milliseconds start_timeout = 20s);
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string socket_path() const;
  // The variables a child needs to reach this scheduler.
  EnvChanges client_env() const;

  // A raw queue that sends each job to 127.0.0.1:<port> (a CaptureServer).
  void add_raw_queue(const std::string& name, int port);
  void remove_queue(const std::string& name);
  void set_default(const std::string& name);
  void stop_queue(const std::string& name);    // cupsdisable: jobs are held
  void start_queue(const std::string& name);   // cupsenable
  void reject_queue(const std::string& name);  // cupsreject: new jobs refused
  void accept_queue(const std::string& name);  // cupsaccept

  // Jobs not yet completed, one `lpstat -o` line each.
  std::vector<std::string> pending_jobs();
  // Runs a CUPS client command against this scheduler; throws when it fails.
  std::string admin(const std::vector<std::string>& argv);

  // Stops the scheduler (SIGTERM) but keeps CUPS_SERVER pointing at its
  // socket, as when the daemon is down. Safe to call twice.
  void shut_down();
  bool running();
  // The scheduler's error log so far (for failure messages).
  std::string error_log() const;

 private:
  void make_server_bin() const;
  void write_config() const;
  bool answers();

  TempDir dir_;
  std::unique_ptr<ChildProcess> daemon_;
  std::optional<std::string> saved_server_;
  std::optional<std::string> saved_statedir_;
};

}  // namespace kirna::e2e
