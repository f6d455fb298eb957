// httplib::Server with bounded connections: each connection is served by a
// loop of this class rather than httplib's, over a DeadlineStream, so that
//  - the number of connections is capped (ConnectionRegistry);
//  - a connection waits at most keep_alive_idle for its next request;
//  - reading a whole request, and sending its reply, has a deadline;
//  - a request whose body is left unread (refused, or of a method that takes
//    none) ends its connection after the reply, and the rest of what the
//    client sends is read and dropped for a while so that it sees the reply.
// The request handlers learn about their connection through
// current_connection(); inside a handler a connection is never cut off.
//
// Thread-safety: as httplib::Server; close_waiting_connections() may be
// called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <httplib.h>

#include "service/connection_limits.h"
#include "service/connection_registry.h"
#include "service/deadline_stream.h"
#include "service/request_intake.h"
#include "service/thread_per_connection_queue.h"

namespace kirna::service {

// The connection whose request the calling thread is serving.
struct ServedConnection {
  explicit ServedConnection(socket_t sock) : stream(sock) {}

  DeadlineStream stream;
  std::uint64_t id = 0;
  bool refused = false;  // every place is busy: answer 503
  bool in_handler = false;
  bool close_after_reply = false;  // part of the request is left unread
  Intake intake;                   // of the request in hand
};

class ListeningServer : public httplib::Server {
 public:
  explicit ListeningServer(const ConnectionLimits& limits);

  // httplib listens with a backlog of only 5 connections; this gives access
  // to its socket so the backlog can be widened after binding.
  socket_t listening_socket() const { return svr_sock_; }
  const ConnectionLimits& limits() const { return limits_; }

  // Null outside a request of this server's.
  static ServedConnection* current_connection();
  // Marks the connection as inside a handler (no deadline, never cut off).
  // False when it was cut off to make room: the request must not be handled.
  bool enter_handler(ServedConnection& conn);
  // The handler has answered: the reply gets the request deadline.
  void leave_handler(ServedConnection& conn);

  // For the task queue: on the accept loop, keeps a place for the new
  // connection whose task is `serve` (cutting off the longest-waiting one if
  // need be) before its thread starts.
  AdmittedTask admit(std::function<void()> serve);
  // The connection threads that may run at once: every place, every refusal
  // place, and a few cut-off connections on their way out.
  std::size_t max_threads() const;

  // Stops admitting connections and shuts down those not inside a handler;
  // call with stop().
  void close_waiting_connections() { registry_.close_waiting(); }
  std::size_t served_connections() const { return registry_.served_count(); }

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve_requests(ServedConnection& conn);
  void linger(ServedConnection& conn);

  const ConnectionLimits limits_;
  ConnectionRegistry registry_;
};

}  // namespace kirna::service
