// The agent's own connections to the CUPS scheduler, shared by the spooler
// and the print device: one connection per call, each step limited in time,
// and failures in the spooler's terms (Windows codes where there are some).
// Linux only (libcups).
#pragma once

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "platform/spooler_cups.h"

namespace kirna::platform {

// A connection of our own to the scheduler, where each step (start_step)
// may wait for the scheduler at most the spooler's time limit in all. Not
// movable: libcups keeps its address for the timeout callback.
//
// libcups waits in slices of the timeout given to httpSetTimeout and asks the
// callback after each slice whether to go on; the callback answers by the
// step's deadline. (A single libcups timeout of the whole limit would count
// per wait: a step has several, and libcups adds a fixed 1 s wait for
// "100 Continue" of its own.)
class SchedulerLink {
 public:
  SchedulerLink(http_t* http, std::chrono::milliseconds limit, std::chrono::steady_clock::time_point deadline)
      : http_(http), limit_(limit), deadline_(deadline) {
    const auto slice = std::clamp(limit / 10, std::chrono::milliseconds(20), std::chrono::milliseconds(250));
    httpSetTimeout(http_, std::chrono::duration<double>(slice).count(), &SchedulerLink::on_wait_expired, this);
  }
  ~SchedulerLink() { httpClose(http_); }
  SchedulerLink(const SchedulerLink&) = delete;
  SchedulerLink& operator=(const SchedulerLink&) = delete;

  http_t* get() const { return http_; }

  // The next step has the whole limit again.
  void start_step() { deadline_ = std::chrono::steady_clock::now() + limit_; }

  // The failure of the last libcups call on this connection, as `function`.
  SpoolerError failure(const char* function) const {
    if (timed_out_ || httpError(http_) == ETIMEDOUT) return cups_time_limit_failure(cupsServer(), limit_, function);
    const char* text = cupsLastErrorString();
    std::string message = text != nullptr ? text : "";
    // On a broken connection libcups reports strerror(errno) of a call that
    // did not set errno: "Success" would be the whole message.
    if (message.empty() || message == std::strerror(0)) message = broken_exchange_text(httpError(http_));
    return cups_failure(cupsLastError(), message, function);
  }

 private:
  // Called by libcups when a slice of waiting ran out; 0 gives up.
  static int on_wait_expired(http_t*, void* self) {
    auto* link = static_cast<SchedulerLink*>(self);
    if (std::chrono::steady_clock::now() < link->deadline_) return 1;
    link->timed_out_ = true;
    return 0;
  }

  static std::string broken_exchange_text(int error) {
    std::string text = std::string("The print scheduler at ") + cupsServer() + " ended the exchange without an answer";
    if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
    return text + ".";
  }

  http_t* http_;
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
};
using Link = std::unique_ptr<SchedulerLink>;


// A connection to the scheduler within `limit`, the connection's first step
// (connecting and the first exchange) limited as a whole; throws as
// `function` when the scheduler cannot be reached.
inline Link connect_scheduler(const char* function, std::chrono::milliseconds limit) {
  const auto started = std::chrono::steady_clock::now();
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              static_cast<int>(limit.count()), nullptr);
  if (http == nullptr) {
    if (std::chrono::steady_clock::now() - started >= limit) {
      throw cups_time_limit_failure(cupsServer(), limit, function);
    }
    // errno is not reliable here (httpConnect2 closes its sockets on the way
    // out); the server name is what an administrator needs.
    throw SpoolerError(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, function,
                       std::string("The print scheduler at ") + cupsServer() + " is not reachable.");
  }
  return std::make_unique<SchedulerLink>(http, limit, started + limit);
}

// Cancels `job_id` over a fresh connection: the handle's own connection may
// be in the middle of a document request.
inline void cancel_job(const std::string& printer, int job_id, std::chrono::milliseconds limit) {
  try {
    Link link = connect_scheduler("SetJob", limit);
    cupsCancelJob2(link->get(), printer.c_str(), job_id, 0);
  } catch (const SpoolerError&) {
    // Nothing more can be done: the scheduler is gone.
  }
}

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// The queue's URI as libcups itself addresses local queues (cupsd finds
// classes under /printers/ too); "" when the name cannot form one.
inline std::string queue_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                       name.c_str()) < HTTP_URI_STATUS_OK) {
    return "";
  }
  return uri;
}


}  // namespace kirna::platform
