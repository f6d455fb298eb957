/*
 * Decides whether a request carries the configured API token. _token_ok takes the first non-empty
 * candidate from the Authorization bearer value, the X-Api-Token header and the token query
 * parameter, in that order. It trims blanks from it and compares it with the API_TOKEN setting.
 * The comparison takes time that depends only on the presented length, and an empty configured
 * token rejects every request.
 */
#include "service/token_check.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <openssl/crypto.h>

#include "settings/config.h"

namespace kirna::service {

namespace {

bool is_blank(char c) {
  // The ASCII white space, including the separators 1C-1F.
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool starts_with_bearer(std::string_view value) {
  static constexpr std::string_view prefix = "bearer ";
  if (value.size() < prefix.size()) return false;
  // Only the prefix is case-folded, so "Bearer ", "BEARER " and "bearer " all match; the single
  // space is required.
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != prefix[i]) return false;
  }
  return true;
}

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  // get_header_value returns a copy; keep it alive with the request instead.
  auto it = req.headers.find(name);
  return std::string_view(it->second);
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string presented_token(std::optional<std::string_view> authorization,
                            std::optional<std::string_view> x_api_token,
                            std::optional<std::string_view> token_param) {
  if (authorization && starts_with_bearer(*authorization)) {
    // 7 is the length of "bearer "; "Bearer    abc " yields "abc".
    auto after = trim_blanks(authorization->substr(7));
    // A bearer header with nothing after the prefix falls through to the other sources instead of
    // ending the search.
    if (!after.empty()) return std::string(after);
  }
  // Header and parameter values are returned untrimmed here; _token_ok trims whichever one is
  // chosen.
  if (x_api_token && !x_api_token->empty()) return std::string(*x_api_token);
  if (token_param && !token_param->empty()) return std::string(*token_param);
  return {};
}

bool token_matches(std::string_view presented, std::string_view expected) {
  if (expected.empty()) return false;
  // Any byte at or above 0x80 on either side fails the match at once.
  if (!is_ascii(presented) || !is_ascii(expected)) return false;
  // Compare over the presented length against the expected token padded or
  // cut to that length, so the time depends only on what the caller sent.
  std::vector<unsigned char> padded(presented.size(), 0);
  for (std::size_t i = 0; i < padded.size(); ++i) {
    padded[i] = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
  }
  const bool same_bytes = CRYPTO_memcmp(presented.data(), padded.data(), presented.size()) == 0;
  const bool same_length = presented.size() == expected.size();
  // The bitwise & evaluates both results. Example: with expected "abc", the presented "abcd" is
  // compared with "abc" plus a zero byte, and both the last byte and the lengths differ, so false.
  return same_bytes & same_length;
}

bool _token_ok(const httplib::Request& req) {
  std::optional<std::string_view> param;
  auto it = req.params.find("token");
  if (it != req.params.end()) param = std::string_view(it->second);
  const std::string presented = presented_token(header(req, "Authorization"), header(req, "X-Api-Token"), param);
  // The setting is fetched on each call rather than held here.
  const std::string expected = settings::CFG.get(&settings::Settings::API_TOKEN);
  return token_matches(trim_blanks(presented), expected);
}

}  // namespace kirna::service
