#include "service/listening_server.h"

#include <optional>

#include "platform/connection_socket.h"

namespace kirna::service {

namespace {

thread_local ServedConnection* current = nullptr;
// The admission of the connection that the calling thread is about to serve,
// decided on the accept loop.
thread_local std::optional<ConnectionRegistry::Reservation> next_reservation;

// Connections cut off to make room close within moments; this many may be
// on their way out while new ones start.
constexpr std::size_t kThreadsOnTheirWayOut = 16;

class CurrentConnection {
 public:
  explicit CurrentConnection(ServedConnection& conn) { current = &conn; }
  ~CurrentConnection() { current = nullptr; }
  CurrentConnection(const CurrentConnection&) = delete;
  CurrentConnection& operator=(const CurrentConnection&) = delete;
};

std::intptr_t native(socket_t sock) { return static_cast<std::intptr_t>(sock); }

}  // namespace

ListeningServer::ListeningServer(const ConnectionLimits& limits) : limits_(limits), registry_(limits) {
  // A body over the limit with a stated length is refused before httplib
  // sees it; this also bounds any path that would read one whole.
  set_payload_max_length(limits.max_body_bytes);
}

ServedConnection* ListeningServer::current_connection() { return current; }

AdmittedTask ListeningServer::admit(std::function<void()> serve) {
  const auto reservation = registry_.reserve();
  auto task = [reservation, serve = std::move(serve)] {
    next_reservation = reservation;
    serve();
  };
  return {std::move(task), reservation.admission != ConnectionRegistry::Admission::dropped};
}

std::size_t ListeningServer::max_threads() const {
  return limits_.max_connections + limits_.max_refused_connections + kThreadsOnTheirWayOut;
}

bool ListeningServer::enter_handler(ServedConnection& conn) {
  if (conn.refused || !registry_.enter_handler(conn.id)) return false;
  conn.in_handler = true;
  conn.stream.set_deadline(std::nullopt);
  return true;
}

void ListeningServer::leave_handler(ServedConnection& conn) {
  conn.stream.set_deadline(DeadlineStream::Clock::now() + limits_.request_deadline);
}

bool ListeningServer::process_and_close_socket(socket_t sock) {
  ServedConnection conn(sock);
  using Admission = ConnectionRegistry::Admission;
  const ConnectionRegistry::Reservation reservation = next_reservation ? *next_reservation : registry_.reserve();
  next_reservation.reset();
  const Admission admission = reservation.admission;
  if (admission == Admission::served) conn.id = registry_.enroll(reservation.ticket, native(sock));
  if (admission == Admission::dropped || (admission == Admission::served && conn.id == 0)) {
    platform::close_connection(native(sock));
    return false;
  }
  conn.refused = admission == Admission::refused;
  {
    const CurrentConnection scope(conn);
    serve_requests(conn);
  }
  if (conn.close_after_reply) linger(conn);
  if (conn.refused) {
    registry_.leave_refused();
  } else {
    registry_.leave(conn.id);
  }
  platform::shutdown_connection(native(sock));
  platform::close_connection(native(sock));
  return true;
}

void ListeningServer::serve_requests(ServedConnection& conn) {
  const auto idle = conn.refused ? limits_.refusal_deadline : limits_.keep_alive_idle;
  const auto request_time = conn.refused ? limits_.refusal_deadline : limits_.request_deadline;
  for (std::size_t served = 0; served < keep_alive_max_count_; ++served) {
    if (!conn.stream.wait_for_request(idle)) return;
    conn.stream.set_deadline(DeadlineStream::Clock::now() + request_time);
    conn.intake = {};
    const bool last = conn.refused || served + 1 == keep_alive_max_count_;
    bool connection_closed = false;
    const bool answered = process_request(conn.stream, last, connection_closed, [&](httplib::Request& req) {
      conn.intake = prepare_request(req, limits_.max_body_bytes);
    });
    if (conn.in_handler) {
      conn.in_handler = false;
      if (!registry_.leave_handler(conn.id)) return;
    }
    // A request cut off by its deadline may have left part of itself unread
    // (httplib answers a half-read request 400 and would go on).
    if (!answered || connection_closed || last || conn.close_after_reply || conn.stream.timed_out()) return;
  }
}

void ListeningServer::linger(ServedConnection& conn) {
  // The reply is out; closing now, with the client still sending, would
  // reset the connection and lose the reply on its side.
  platform::shutdown_sending(native(conn.stream.socket()));
  const auto linger_time = conn.refused ? limits_.refusal_deadline : limits_.request_deadline;
  conn.stream.set_deadline(DeadlineStream::Clock::now() + linger_time);
  conn.stream.discard_input(limits_.keep_alive_idle);
}

}  // namespace kirna::service
