// The API token check of the token routes.
//
// Thread-safety: pure functions apart from _token_ok, which reads API_TOKEN
// from CFG afresh on every call (so a renewed token applies at once).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace kirna::service {

// What the request presents, before the blanks at both ends are removed:
// the first that is present and not empty of the Authorization header after
// "bearer " (any letter case; trimmed, so "Bearer   " is skipped), the
// X-Api-Token header and the `token` query parameter. A value of blanks in
// the last two counts as present and stops the search.
std::string presented_token(std::optional<std::string_view> authorization,
                            std::optional<std::string_view> x_api_token,
                            std::optional<std::string_view> token_param);

// True when `presented` equals `expected`: false for an empty `expected`, for
// text outside ASCII on either side, and for any difference. The comparison
// takes the same time wherever the two first differ, and does not stop early
// on a length difference either.
bool token_matches(std::string_view presented, std::string_view expected);

// The check of a request against CFG's API_TOKEN.
bool _token_ok(const httplib::Request& req);

// Blanks removed at both ends (ASCII white space).
std::string_view trim_blanks(std::string_view text);

}  // namespace kirna::service
