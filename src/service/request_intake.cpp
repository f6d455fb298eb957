/*
 * Inspects a request's headers before httplib reads the body and rewrites them so the transport
 * behaves predictably. prepare_request hides a multipart content type from httplib, normalises or
 * rejects Content-Encoding, and checks Content-Length against the body limit. It reports any
 * refusal status in the returned Intake. restore_request must run afterwards to give the held
 * content type back. reads_body and announces_body tell the caller whether a body is read at all.
 */
#include "service/request_intake.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace kirna::service {

namespace {

// Only spaces and tabs are trimmed, the optional white space around a header value.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// httplib takes apart any body whose type begins with this, and refuses one
// without a boundary.
bool httplib_takes_apart(const std::string& content_type) { return content_type.rfind("multipart/form-data", 0) == 0; }

}  // namespace

std::optional<std::string> supported_content_coding(std::string_view header_value) {
  // Case is folded after trimming, so " GZip " becomes "gzip"; a list such as "gzip, br" matches
  // no case and gives nullopt.
  const std::string coding = lower(trim(header_value));
  if (coding.empty() || coding == "identity") return std::string();
  if (coding == "gzip" || coding == "x-gzip") return std::string("gzip");
  if (coding == "deflate" || coding == "br") return coding;
  return std::nullopt;
}

std::optional<std::uint64_t> parse_content_length(std::string_view header_value) {
  const std::string_view digits = trim(header_value);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // This test rejects before multiplying: value*10+digit overflows exactly when value exceeds
    // (max-digit)/10. So a 21-digit length gives nullopt instead of wrapping around.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Intake prepare_request(httplib::Request& req, std::uint64_t max_body) {
  Intake intake;

  const std::string content_type = req.get_header_value("Content-Type");
  if (httplib_takes_apart(content_type)) {
    intake.held_content_type = content_type;
    // Removed so that httplib neither splits the body nor refuses one that lacks a boundary.
    req.headers.erase("Content-Type");
  }

  if (req.has_header("Content-Encoding")) {
    // Several Content-Encoding headers count as unsupported, just like one unknown coding.
    const auto coding = req.get_header_value_count("Content-Encoding") == 1
                            ? supported_content_coding(req.get_header_value("Content-Encoding"))
                            : std::nullopt;
    // The header is always erased and set back only for a coding that needs decoding, so
    // "identity" leaves no header for httplib to act on.
    req.headers.erase("Content-Encoding");
    if (!coding) {
      intake.refusal = 415;
    } else if (!coding->empty()) {
      req.set_header("Content-Encoding", *coding);
    }
  }

  // When Transfer-Encoding is present, the length header is not checked here.
  if (req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
    const auto length = parse_content_length(req.get_header_value("Content-Length"));
    // Duplicate Content-Length headers are refused with 400 even when they agree, and this 400
    // replaces an earlier 415.
    if (!length || req.get_header_value_count("Content-Length") != 1) {
      intake.refusal = 400;
    } else if (*length > max_body && intake.refusal == 0) {
      intake.refusal = 413;
    }
  }
  return intake;
}

bool announces_body(const httplib::Request& req) {
  return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

bool reads_body(const httplib::Request& req) {
  const std::string& m = req.method;
  if (m == "POST" || m == "PUT" || m == "PATCH") return true;
  // httplib skips a DELETE body that has no Content-Length.
  return m == "DELETE" && req.has_header("Content-Length");
}

void restore_request(httplib::Request& req, const Intake& intake) {
  if (intake.held_content_type) {
    // Erasing first leaves the app exactly one Content-Type, the original value.
    req.headers.erase("Content-Type");
    req.set_header("Content-Type", *intake.held_content_type);
  }
}

}  // namespace kirna::service
