// The cross-origin headers every response carries: any origin is admitted
// (echoed, with Vary: Origin; no credentials), preflights get the method and
// headers they ask for, and Access-Control-Allow-Private-Network: true lets a
// public page reach the agent on a private address.
//
// Pure; thread-safe.
#pragma once

#include <httplib.h>

namespace kirna::service {

// Sets the headers on `res` for the request `req`, replacing any earlier
// values of the same headers.
void _cors_private_network(const httplib::Request& req, httplib::Response& res);

}  // namespace kirna::service
