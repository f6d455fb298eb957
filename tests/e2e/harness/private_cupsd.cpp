/*
 * Runs a private cupsd whose configuration, state, spool, logs and server bin all sit in one
 * temporary directory, and points this process's CUPS_SERVER and CUPS_STATEDIR at it while the
 * object lives. The constructor builds the tree and server bin, writes both configuration files,
 * saves and overrides the two variables, then starts cupsd and polls lpstat until the scheduler
 * answers. The queue methods run CUPS client tools with client_env() through admin, which throws
 * on a nonzero exit. The destructor stops the daemon and puts the saved variables back.
 */
#include "e2e/harness/private_cupsd.h"

#include <cups/cups.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "e2e/harness/wait.h"

namespace kirna::e2e {
namespace {

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  // Returning nullopt rather than an empty string lets restore_env unset a variable that was unset
  // before, instead of leaving it set to empty.
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// libcups remembers the server per thread once asked; forget it so the next
// call on this thread reads CUPS_SERVER again.
void forget_cached_server() { cupsSetServer(nullptr); }

std::string tail(const std::string& text, size_t max) {
  // Keeps the last max characters: with max 2000, a 2500-character log becomes "..." followed by
  // its final 2000 characters.
  return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

}  // namespace

PrivateCupsd::PrivateCupsd(std::chrono::milliseconds start_timeout) : dir_("kirna-cupsd-") {
  // Backends run as lp and must be able to reach the spool below this dir.
  chmod(dir().c_str(), 0755);
  for (const char* sub : {"root", "state", "cache", "spool", "log"}) {
    std::filesystem::create_directories(dir() / sub);
  }
  make_server_bin();
  write_config();

  // The old values are saved before being overwritten, so both the failure path below and the
  // destructor can restore them.
  saved_server_ = env_value("CUPS_SERVER");
  saved_statedir_ = env_value("CUPS_STATEDIR");
  setenv("CUPS_SERVER", socket_path().c_str(), 1);
  setenv("CUPS_STATEDIR", (dir() / "state").c_str(), 1);
  forget_cached_server();

  // -f keeps cupsd in the foreground, so the child's pid is the daemon itself and stop signals it.
  // Its stdout and stderr are appended to log/cupsd.out, which error_log reads.
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"cupsd", "-f", "-c", (dir() / "cupsd.conf").string(), "-s",
                               (dir() / "cups-files.conf").string()},
      SpawnOptions{{}, dir(), dir() / "log" / "cupsd.out"});

  // Polling also stops when cupsd exits early, for example on a bad configuration, so the error
  // comes without waiting out the full timeout.
  bool up = poll_until([this] { return !daemon_->running() || answers(); }, start_timeout, 20ms);
  if (!up || !daemon_->running()) {
    std::string status = daemon_->stop(2s);
    std::string log = error_log();
    // The constructor throws here, so the destructor will not run; the variables must be restored
    // on this path by hand.
    restore_env("CUPS_SERVER", saved_server_);
    restore_env("CUPS_STATEDIR", saved_statedir_);
    forget_cached_server();
    throw std::runtime_error("private cupsd did not start (" + status + "); error log: " +
                             tail(log, 2000));
  }
}

PrivateCupsd::~PrivateCupsd() {
  shut_down();
  restore_env("CUPS_SERVER", saved_server_);
  restore_env("CUPS_STATEDIR", saved_statedir_);
  forget_cached_server();
}

std::string PrivateCupsd::socket_path() const { return (dir() / "cupsd.sock").string(); }

EnvChanges PrivateCupsd::client_env() const {
  return {{"CUPS_SERVER", socket_path()}, {"CUPS_STATEDIR", (dir() / "state").string()}};
}

// Debian's cups-daemon ships no socket backend (the cups package, which
// does, pulls in the whole filter chain), so the scheduler gets a server bin
// of its own: the system's programs plus a small AppSocket backend.
void PrivateCupsd::make_server_bin() const {
  namespace fs = std::filesystem;
  const fs::path system_bin = "/usr/lib/cups";
  const fs::path bin = dir() / "serverbin";
  fs::create_directories(bin / "backend");
  // Passing ec makes a missing system directory yield no entries instead of throwing.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(system_bin, ec)) {
    // Every other entry is linked as it stands; backend is rebuilt below, entry by entry, so that
    // the script can take the place of socket.
    if (entry.path().filename() == "backend") continue;
    fs::create_directory_symlink(entry.path(), bin / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(system_bin / "backend", ec)) {
    if (entry.path().filename() == "socket") continue;
    fs::create_symlink(entry.path(), bin / "backend" / entry.path().filename());
  }
  // Sends the job to host:port of DEVICE_URI (socket://host:port/...) and
  // closes. Like CUPS's own socket backend it keeps trying a printer that
  // does not answer and reports it offline meanwhile. Without arguments it
  // announces itself as CUPS asks backends to.
  const fs::path backend = bin / "backend" / "socket";
  write_file(backend,
             "#!/bin/bash\n"
             "if [ $# -eq 0 ]; then echo 'network socket \"Unknown\" \"AppSocket (test)\"'; exit 0; fi\n"
             "rest=${DEVICE_URI#socket://}\n"
             "hostport=${rest%%/*}\n"
             "host=${hostport%:*}\n"
             "port=${hostport##*:}\n"
             "until exec 3<>\"/dev/tcp/$host/$port\"; do\n"
             "  echo \"STATE: +offline-report\" >&2\n"
             "  echo \"INFO: printer at $host:$port does not answer\" >&2\n"
             "  sleep 1\n"
             "done\n"
             "echo \"STATE: -offline-report\" >&2\n"
             "if [ $# -ge 6 ]; then cat -- \"$6\" >&3 || exit 1; else cat >&3 || exit 1; fi\n"
             "exec 3>&-\n"
             "exit 0\n");
  // Mode 0755: the owner may write and run the script, and group and others may read and run it,
  // which the lp user needs.
  fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

void PrivateCupsd::write_config() const {
  const auto d = dir();
  // The only Listen line is the unix socket, so clients reach this scheduler only through
  // socket_path().
  write_file(d / "cupsd.conf",
             "LogLevel warn\n"
             "MaxLogSize 0\n"
             "Listen " + socket_path() + "\n"
             "Browsing No\n"
             "BrowseLocalProtocols none\n"
             "WebInterface No\n"
             "<Location />\n"
             "  Order allow,deny\n"
             "  Allow localhost\n"
             "</Location>\n");
  // Every path cupsd writes to lies under the private directory, and ServerBin points at the tree
  // that make_server_bin built.
  write_file(d / "cups-files.conf",
             "ServerRoot " + (d / "root").string() + "\n"
             "StateDir " + (d / "state").string() + "\n"
             "CacheDir " + (d / "cache").string() + "\n"
             "RequestRoot " + (d / "spool").string() + "\n"
             "AccessLog " + (d / "log" / "access_log").string() + "\n"
             "ErrorLog " + (d / "log" / "error_log").string() + "\n"
             "PageLog " + (d / "log" / "page_log").string() + "\n"
             "Printcap " + (d / "printcap").string() + "\n"
             "ServerBin " + (d / "serverbin").string() + "\n"
             "SystemGroup root\n"
             "User lp\n"
             "Group lp\n");
}

bool PrivateCupsd::answers() {
  try {
    // The 10-second limit stops one hung lpstat from stalling the poll; a throw from run_command,
    // such as on that timeout, counts as not answering.
    auto r = run_command({"lpstat", "-r"}, client_env(), 10s);
    // lpstat -r exits 0 either way; only its text tells.
    return r.output == "scheduler is running\n";
  } catch (const std::exception&) {
    return false;
  }
}

bool PrivateCupsd::running() { return daemon_ && daemon_->running(); }

void PrivateCupsd::shut_down() {
  // A second call finds the child already reaped, so stop sends no signal and only returns the
  // status text.
  if (daemon_) daemon_->stop(10s);
}

std::string PrivateCupsd::admin(const std::vector<std::string>& argv) {
  auto r = run_command(argv, client_env());
  // The message joins the arguments with spaces and adds the exit code and the combined output,
  // e.g. "lpadmin -x q1 failed (1): ...".
  if (r.exit_code != 0) {
    std::string cmd;
    for (const auto& a : argv) cmd += a + " ";
    throw std::runtime_error(cmd + "failed (" + std::to_string(r.exit_code) + "): " + r.output);
  }
  return r.output;
}

void PrivateCupsd::add_raw_queue(const std::string& name, int port) {
  // -E enables the queue and lets it accept jobs, and -m raw passes job bytes through without
  // filters. The URI takes the form the socket script parses.
  admin({"lpadmin", "-p", name, "-E", "-v",
         "socket://127.0.0.1:" + std::to_string(port) + "/?snmp=false", "-m", "raw"});
}

void PrivateCupsd::remove_queue(const std::string& name) { admin({"lpadmin", "-x", name}); }
void PrivateCupsd::set_default(const std::string& name) { admin({"lpadmin", "-d", name}); }
void PrivateCupsd::stop_queue(const std::string& name) { admin({"cupsdisable", name}); }
void PrivateCupsd::start_queue(const std::string& name) { admin({"cupsenable", name}); }
void PrivateCupsd::reject_queue(const std::string& name) { admin({"cupsreject", name}); }
void PrivateCupsd::accept_queue(const std::string& name) { admin({"cupsaccept", name}); }

std::vector<std::string> PrivateCupsd::pending_jobs() {
  std::string out = admin({"lpstat", "-o"});
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits on newlines and skips empty lines; text after the last newline is not included.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    if (nl > start) lines.push_back(out.substr(start, nl - start));
  }
  return lines;
}

std::string PrivateCupsd::error_log() const {
  std::string text;
  // Both logs are joined in this order; a file that cannot be read adds nothing.
  for (const char* name : {"error_log", "cupsd.out"}) {
    try {
      text += read_file(dir() / "log" / name);
    } catch (const std::exception&) {
      // Not written yet.
    }
  }
  return text;
}

}  // namespace kirna::e2e
