// Fetching a PDF note from the web application's server: one HTTP(S) GET
// with redirects followed and TLS certificates checked against the system's
// trusted certificates: no CA path is given to httplib, so it loads OpenSSL's
// default verify paths, which SSL_CERT_FILE and SSL_CERT_DIR override.
//
// Thread-safety: each call has its own client; calls may run at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace kirna::pdf {

struct DownloadLimits {
  std::chrono::milliseconds connect{30'000};
  std::chrono::milliseconds read{30'000};  // each wait for data, not the whole transfer
  // A note is a few hundred KiB; a body larger than this is refused rather
  // than held in memory.
  std::size_t max_bytes = std::size_t{64} << 20;
};

// The download itself failed (bad address, no connection, time limit, broken
// or oversized transfer). what() is a readable text for the client.
class DownloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NoteAnswer {
  int status = 0;
  std::string body;
};

// GETs `url` (http:// or https:// only). Throws DownloadError.
NoteAnswer download_note(const std::string& url, const DownloadLimits& limits = {});

// Nothing when the answer is a PDF note (status 200, body beginning with
// "%PDF"); otherwise the server's refusal: the "message" member of a JSON
// object body (as field text when it is not a string), else
// "Server menolak permintaan cetak".
std::optional<std::string> refusal_message(const NoteAnswer& answer);

}  // namespace kirna::pdf
