// A time limit on one whole request of an httplib client. httplib's own
// timeouts bound each connect, read and write call, so a peer that trickles
// a byte now and then would hold the client far longer; this watchdog stops
// the client when the request's time is up, whatever it is waiting on.
//
// Thread-safety: construct and destroy on the thread that sends the request;
// the watchdog thread only calls Client::stop(), which httplib allows from
// another thread while a request is in flight.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace kirna::service {

class ClientDeadline {
 public:
  ClientDeadline(httplib::Client& client, std::chrono::milliseconds limit);
  ~ClientDeadline();
  ClientDeadline(const ClientDeadline&) = delete;
  ClientDeadline& operator=(const ClientDeadline&) = delete;

 private:
  void watch(httplib::Client& client, std::chrono::steady_clock::time_point deadline);

  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watchdog_;
};

// Sets the client's connect, read and write timeouts to `limit` as well, so
// that a single blocking call also ends on its own by then.
void limit_each_call(httplib::Client& client, std::chrono::milliseconds limit);

}  // namespace kirna::service
