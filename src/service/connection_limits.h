// The bounds the HTTP transport keeps so that a flood of connections, a slow
// client or an oversized body cannot exhaust threads or memory.
#pragma once

#include <chrono>
#include <cstddef>

namespace kirna::service {

struct ConnectionLimits {
  // The largest request body, counted after any content coding is undone.
  // The largest real documents are a raw job as Base64 JSON (a PDF print is a
  // few MB of printer bytes, 4/3 of that in Base64) and an invoice of a
  // thousand items (well under 1 MB of JSON); 32 MiB leaves room for both
  // several times over.
  std::size_t max_body_bytes = 32u * 1024 * 1024;
  // The bytes of all bodies being received at once. A body that would go
  // past it is answered 503 (try again shortly). Eight bodies at the limit
  // fit; a shop sends one document at a time per till.
  std::size_t max_buffered_body_bytes = 256u * 1024 * 1024;
  // Connections served at once. Each holds a thread; a client that finds all
  // of them busy inside handlers is answered 503.
  std::size_t max_connections = 256;
  // Connections answered 503 at once, beyond max_connections; more are
  // closed unanswered.
  std::size_t max_refused_connections = 16;
  // How long a connection may wait for its next request (also its first).
  std::chrono::milliseconds keep_alive_idle{5000};
  // How long reading one request (request line, headers and body) may take,
  // from its first byte; also the time allowed for sending the reply.
  std::chrono::milliseconds request_deadline{30000};
  // How long a refused connection has to send its request and read the 503.
  std::chrono::milliseconds refusal_deadline{2000};
};

}  // namespace kirna::service
