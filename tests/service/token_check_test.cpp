/*
 * Tests three token helpers. presented_token picks one token from the authorization value, the
 * x_api_token value and the token parameter, tried in that order. token_matches compares a
 * presented token with the expected one and accepts only exact ASCII equality. trim_blanks strips
 * white space at both ends.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "service/token_check.h"

namespace kirna::testing {
namespace {

using service::presented_token;
using service::token_matches;
using Opt = std::optional<std::string_view>;

// name becomes the test's name; the three optionals are the sources, and taken is the token
// expected back.
struct PresentedCase {
  const char* name;
  Opt authorization, x_api_token, token_param;
  std::string taken;
};

class PresentedTokenTest : public ::testing::TestWithParam<PresentedCase> {};

TEST_P(PresentedTokenTest, TakesTheFirstPresentNonEmptyValue) {
  const auto& c = GetParam();
  EXPECT_EQ(presented_token(c.authorization, c.x_api_token, c.token_param), c.taken);
}

// An authorization value counts only with a Bearer scheme in any case and a non-empty trimmed
// remainder; otherwise the search moves on. A present, non-empty x_api_token is returned untrimmed
// even when it is all blanks, while an empty one is skipped. The parameter is kept untrimmed, and
// nothing present gives "".
INSTANTIATE_TEST_SUITE_P(
    Table, PresentedTokenTest,
    ::testing::Values(PresentedCase{"bearer_trimmed", "Bearer  abc ", "x", "y", "abc"},
                      PresentedCase{"bearer_any_case", "bEaReR abc", {}, {}, "abc"},
                      PresentedCase{"bearer_of_blanks_skipped", "Bearer   ", "x", "y", "x"},
                      PresentedCase{"other_scheme_skipped", "Basic abc", {}, "y", "y"},
                      PresentedCase{"header_of_blanks_stops_search", {}, "   ", "y", "   "},
                      PresentedCase{"empty_header_skipped", {}, "", "y", "y"},
                      PresentedCase{"param_of_blanks_kept", {}, {}, " \t", " \t"},
                      PresentedCase{"nothing", {}, {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison is exact and case-sensitive. An empty expected token never matches, not even an
// empty presented one. Non-ASCII bytes fail even when equal, and an embedded NUL makes the 4-byte
// "ab\0c" differ from "ab".
TEST(TokenMatches, ComparesWholeAsciiTokensOnly) {
  struct Case {
    std::string presented, expected;
    bool match;
  };
  for (const Case& c : {Case{"abc123", "abc123", true}, Case{"abc124", "abc123", false},
                        Case{"abc12", "abc123", false}, Case{"abc1234", "abc123", false},
                        Case{"", "abc123", false}, Case{"", "", false}, Case{"abc", "", false},
                        Case{"ABC123", "abc123", false}, Case{"caf\xC3\xA9", "caf\xC3\xA9", false},
                        Case{std::string("ab\0c", 4), "ab", false}}) {
    EXPECT_EQ(token_matches(c.presented, c.expected), c.match) << c.presented << " vs " << c.expected;
  }
}

TEST(TrimBlanks, RemovesAsciiWhiteSpaceAtBothEnds) {
  // The trailing 0x1f is stripped along with the usual blanks, so control bytes at the ends count
  // as blanks here.
  EXPECT_EQ(service::trim_blanks(" \t\r\n\v\f abc \x1f"), "abc");
  EXPECT_EQ(service::trim_blanks("   "), "");
  // Inner blanks are kept; only the ends are trimmed.
  EXPECT_EQ(service::trim_blanks("a b"), "a b");
}

}  // namespace
}  // namespace kirna::testing
