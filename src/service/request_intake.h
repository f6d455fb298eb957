// The transport's rules for a request's body, applied after the headers are
// read and before any byte of the body: which bodies it reads at all, which
// it refuses outright, and how the headers are put so that httplib neither
// inflates a body the server cannot bound nor takes a body apart by its
// content type (whether a body is JSON is the endpoints' own rule).
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace kirna::service {

// The content coding of a body in the form httplib decodes: "" for none
// (absent or "identity"), "gzip" (also "x-gzip"), "deflate" or "br", in any
// letter case and with blanks around it; nullopt for any other coding or a
// list of several.
std::optional<std::string> supported_content_coding(std::string_view header_value);

// A Content-Length value: decimal digits alone, nothing that overflows.
std::optional<std::uint64_t> parse_content_length(std::string_view header_value);

// What the transport found in a request's headers.
struct Intake {
  int refusal = 0;                               // a status to answer without reading the body
  std::optional<std::string> held_content_type;  // set aside from httplib, given back to the app
};

// Puts the headers of `req` into the form the transport reads (see above)
// and says what it found. `max_body` is the largest body read.
Intake prepare_request(httplib::Request& req, std::uint64_t max_body);

// Whether the transport reads the body of a request with this method (the
// others are answered without reading it, and the connection is closed).
bool reads_body(const httplib::Request& req);

// Whether the request announces a body at all.
bool announces_body(const httplib::Request& req);

// Gives the app's view of a request back: the content type set aside.
void restore_request(httplib::Request& req, const Intake& intake);

}  // namespace kirna::service
