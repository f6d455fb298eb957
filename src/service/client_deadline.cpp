#include "service/client_deadline.h"

namespace kirna::service {

namespace {

// How often a stop is repeated after the deadline: a stop that lands before
// the request has taken its socket finds nothing to shut down.
constexpr std::chrono::milliseconds kRestopInterval{20};

}  // namespace

ClientDeadline::ClientDeadline(httplib::Client& client, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  watchdog_ = std::thread([this, &client, deadline] { watch(client, deadline); });
}

ClientDeadline::~ClientDeadline() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  done_changed_.notify_all();
  watchdog_.join();
}

void ClientDeadline::watch(httplib::Client& client, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (done_changed_.wait_until(lock, deadline, [this] { return done_; })) return;
  while (!done_) {
    // Not under the lock: stop() may wait for a connect in progress.
    lock.unlock();
    client.stop();
    lock.lock();
    done_changed_.wait_for(lock, kRestopInterval, [this] { return done_; });
  }
}

void limit_each_call(httplib::Client& client, std::chrono::milliseconds limit) {
  client.set_connection_timeout(limit);
  client.set_read_timeout(limit);
  client.set_write_timeout(limit);
}

}  // namespace kirna::service
