/*
 * Fetches a note over HTTP(S) and classifies what came back. download_note splits the URL with
 * split_url, builds an httplib client from the origin with the connect and read limits split into
 * seconds and microseconds, follows redirects and streams the final answer's body into a
 * NoteAnswer, cancelling once the body would pass max_bytes. Transport failures become
 * DownloadError with a text from failure_text. refusal_message then tells a PDF answer apart from
 * a refusal and picks the text to report.
 */
#include "pdf/note_download.h"

#include <httplib.h>

#include "text/columns.h"
#include "text/field.h"
#include "text/json_reader.h"

namespace kirna::pdf {

namespace {

// The client is built from origin alone and the GET is sent to target, so httplib needs the two
// parts separately.
struct Address {
  std::string origin;  // scheme://host[:port]
  std::string target;  // path and query, at least "/"
};

Address split_url(const std::string& url) {
  const std::size_t sep = url.find("://");
  const std::string scheme = sep == std::string::npos ? "" : text::to_lower(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") {
    throw DownloadError("alamat nota harus diawali http:// atau https:// (" + url + ")");
  }
  std::string rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find('#'));  // a fragment never goes to the server
  const std::size_t host_end = rest.find_first_of("/?");
  Address address{scheme + "://" + rest.substr(0, host_end), "/"};
  if (host_end == 0 || rest.empty()) throw DownloadError("alamat nota tanpa nama server (" + url + ")");
  if (host_end != std::string::npos) {
    address.target = rest.substr(host_end);
    if (address.target.front() == '?') address.target.insert(0, "/");
  }
  return address;
}

// A whole number of seconds reads as seconds, anything else in milliseconds: 30000 gives "30
// detik", 1500 gives "1500 ms".
std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " detik" : std::to_string(ms) + " ms";
}

// Each case names the origin or the limit involved, and httplib's own name for the error is
// appended in parentheses; any error not listed gets the general text.
std::string failure_text(httplib::Error error, const Address& address, const DownloadLimits& limits) {
  std::string what;
  switch (error) {
    case httplib::Error::Connection:
      what = "tidak bisa tersambung ke " + address.origin;
      break;
    case httplib::Error::ConnectionTimeout:
      what = "tidak tersambung ke " + address.origin + " dalam " + seconds_text(limits.connect);
      break;
    case httplib::Error::Read:
      what = "server diam lebih dari " + seconds_text(limits.read) + " atau sambungan terputus";
      break;
    case httplib::Error::Write:
      what = "permintaan tidak terkirim, sambungan terputus";
      break;
    case httplib::Error::ExceedRedirectCount:
      what = "terlalu banyak pengalihan (redirect)";
      break;
    case httplib::Error::SSLConnection:
      what = "sambungan TLS ke " + address.origin + " gagal";
      break;
    case httplib::Error::SSLLoadingCerts:
      what = "sertifikat tepercaya sistem tidak bisa dibaca";
      break;
    case httplib::Error::SSLServerVerification:
      what = "sertifikat TLS " + address.origin + " tidak tepercaya";
      break;
    case httplib::Error::Compression:
      what = "isi jawaban terkompresi rusak";
      break;
    default:
      what = "unduhan gagal";
      break;
  }
  return what + " (" + httplib::to_string(error) + ")";
}

}  // namespace

NoteAnswer download_note(const std::string& url, const DownloadLimits& limits) {
  const Address address = split_url(url);
  httplib::Client client(address.origin);
  if (!client.is_valid()) throw DownloadError("alamat nota tidak sah (" + url + ")");
  // The sub-second part in microseconds: 1500 ms becomes 1 second plus 500000 microseconds.
  const auto usec = [](std::chrono::milliseconds ms) { return static_cast<time_t>((ms.count() % 1000) * 1000); };
  client.set_connection_timeout(static_cast<time_t>(limits.connect.count() / 1000), usec(limits.connect));
  client.set_read_timeout(static_cast<time_t>(limits.read.count() / 1000), usec(limits.read));
  client.set_follow_location(true);
  // No CA path: httplib then loads OpenSSL's default verify paths, the
  // system's trusted certificates (SSL_CERT_FILE / SSL_CERT_DIR honoured).
  client.enable_server_certificate_verification(true);

  NoteAnswer answer;
  bool too_large = false;
  auto result = client.Get(
      address.target, httplib::Headers{},
      [&](const httplib::Response& response) {
        // Called again for each answer after a redirect: only the last counts.
        answer.status = response.status;
        // Clearing drops the body of a redirect answer, so it neither stays in front of the final
        // body nor counts toward max_bytes.
        answer.body.clear();
        return true;
      },
      [&](const char* data, std::size_t length) {
        // Checked before appending, so the body never exceeds max_bytes; returning false cancels
        // the transfer, which makes result fail, hence too_large is tested first so the size
        // message wins.
        if (answer.body.size() + length > limits.max_bytes) {
          too_large = true;
          return false;
        }
        answer.body.append(data, length);
        return true;
      });
  if (too_large) {
    // The default 64 << 20 reads "64 MiB"; a limit of 1000000 reads "1000000 byte".
    const std::size_t mib = std::size_t{1} << 20;
    throw DownloadError("nota lebih besar dari " + (limits.max_bytes % mib == 0
                                                         ? std::to_string(limits.max_bytes / mib) + " MiB"
                                                         : std::to_string(limits.max_bytes) + " byte"));
  }
  if (!result) throw DownloadError(failure_text(result.error(), address, limits));
  // The final response's status is taken from the result itself, after any redirects.
  answer.status = result->status;
  return answer;
}

std::optional<std::string> refusal_message(const NoteAnswer& answer) {
  // A body shorter than four bytes compares unequal, and a non-200 answer is a refusal even when
  // its body is a PDF.
  if (answer.status == 200 && answer.body.compare(0, 4, "%PDF") == 0) return std::nullopt;
  // A body that is no JSON, or JSON without a "message" member, falls through to the fixed text.
  if (auto json = text::read_json(answer.body)) {
    if (const text::Json* message = text::member(*json, "message")) return text::field_text(*message);
  }
  return "Server menolak permintaan cetak";
}

}  // namespace kirna::pdf
