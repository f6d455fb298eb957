/*
 * Builds the Reply values that handlers return: JSON bodies, replies without a body, and the
 * server's small HTML error page. The page's title and heading come from reason_phrase, and its
 * paragraph comes from a per-status explanation.
 */
#include "service/reply.h"

namespace kirna::service {

Reply json_reply(int status, const nlohmann::ordered_json& body) {
  Reply reply;
  reply.status = status;
  // An indent of -1 gives one line; ensure_ascii escapes every non-ASCII character, and the
  // replace handler substitutes invalid UTF-8 instead of throwing.
  reply.body = body.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::ordered_json::error_handler_t::replace);
  reply.content_type = "application/json";
  return reply;
}

// The content type stays empty, matching the empty body.
Reply empty_reply(int status) {
  Reply reply;
  reply.status = status;
  return reply;
}

std::string reason_phrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any status not listed, a 2xx included, gets the plain word "Error".
    default: return "Error";
  }
}

namespace {
// Statuses 400, 401, 403 and 414 have reason phrases but no sentence of their own, so they get the
// default text.
std::string explanation(int status) {
  switch (status) {
    case 404: return "The requested URL was not found on this server.";
    case 405: return "The method is not allowed for the requested URL.";
    case 413: return "The request body is larger than the server accepts.";
    case 415: return "The content coding of the request body is not supported.";
    case 500: return "The server could not complete the request.";
    case 503: return "The server is busy; try again shortly.";
    default: return "The request could not be handled.";
  }
}
}  // namespace

Reply generic_page(int status) {
  // For 405 the title is "405 Method Not Allowed" and the heading is "Method Not Allowed".
  const std::string title = std::to_string(status) + " " + reason_phrase(status);
  Reply reply;
  reply.status = status;
  reply.body = "<!doctype html>\n<html lang=\"en\">\n<title>" + title + "</title>\n<h1>" + reason_phrase(status) +
               "</h1>\n<p>" + explanation(status) + "</p>\n";
  reply.content_type = "text/html; charset=utf-8";
  return reply;
}

}  // namespace kirna::service
