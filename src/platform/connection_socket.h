// Calls on an accepted TCP connection, for an HTTP transport that keeps its
// own time limits: waiting for data with a time limit, moving bytes, and
// shutting a connection down from another thread to wake whoever waits on it.
// `sock` is the native socket (an int on POSIX, a SOCKET on Windows).
//
// Thread-safety: a shutdown may come from any thread while another thread
// waits on or reads the same socket; everything else is for the owner.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kirna::platform {

enum class WaitResult { ready, timed_out, failed };

// Waits until reading would not block (data, end of stream or an error), at
// most `timeout`. Interrupted waits are resumed with the time left.
WaitResult wait_readable(std::intptr_t sock, std::chrono::milliseconds timeout);
// Waits until a send would not block, at most `timeout`.
WaitResult wait_writable(std::intptr_t sock, std::chrono::milliseconds timeout);

// Bytes read (0 at the end of the stream) or -1 on failure.
std::int64_t receive_some(std::intptr_t sock, char* buffer, std::size_t size);
// Bytes sent or -1 on failure; never raises SIGPIPE.
std::int64_t send_some(std::intptr_t sock, const char* data, std::size_t size);

// Ends both directions: a thread waiting on or reading the socket wakes and
// sees the end of the stream. The descriptor stays open for its owner.
void shutdown_connection(std::intptr_t sock);
// Ends the sending direction only (the peer reads the end of the stream).
void shutdown_sending(std::intptr_t sock);
void close_connection(std::intptr_t sock);

// The numeric address and port of the peer / of this end; false when unknown.
bool peer_address(std::intptr_t sock, std::string& ip, int& port);
bool local_address(std::intptr_t sock, std::string& ip, int& port);

}  // namespace kirna::platform
