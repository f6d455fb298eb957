/*
 * Tests decode_lenient_base64 against a table of inputs. Each case is decoded twice, once as a
 * plain string and once wrapped in a JSON string, and both calls must give the same bytes, or
 * nullopt on failure. Two more tests cover a 76-column line-wrapped input and JSON values that are
 * not strings.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "service/lenient_base64.h"

namespace kirna::testing {
namespace {

using service::decode_lenient_base64;

// The name also becomes the gtest parameter name, so it may only hold letters, digits and
// underscores.
struct Case {
  const char* name;
  std::string text;
  std::optional<std::string> bytes;  // nullopt = failure
};

class LenientBase64Test : public ::testing::TestWithParam<Case> {};

TEST_P(LenientBase64Test, Decodes) {
  const Case& c = GetParam();
  EXPECT_EQ(decode_lenient_base64(c.text), c.bytes);
  EXPECT_EQ(decode_lenient_base64(nlohmann::json(c.text)), c.bytes);
}

// Cuts the text into 76-character lines and ends each one, the last included, with CRLF. The
// 160-character kLongB64 becomes lines of 76, 76 and 8 characters.
std::string wrapped_every_76(const std::string& b64) {
  std::string out;
  for (std::size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
  return out;
}

// 120 bytes 00..77 and their standard Base64.
const std::string kLong = [] {
  std::string s;
  for (int i = 0; i < 120; ++i) s.push_back(static_cast<char>(i));
  return s;
}();
const std::string kLongB64 =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9Q"
    "UVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3";

// The expected results fix the rules. Blanks and characters outside the standard alphabet are
// skipped. '=' after a group of two or three characters ends decoding, even when split as "=\n=".
// '=' right after a complete group of four is skipped and decoding goes on, so "YWJj=YWJj" gives
// "abcabc". A lone character before padding, an unfinished group, or any non-ASCII byte makes the
// whole call fail.
INSTANTIATE_TEST_SUITE_P(
    Table, LenientBase64Test,
    ::testing::Values(
        Case{"plain", "SGVsbG8=", "Hello"},
        Case{"printer_bytes", "AAEbDP8=", std::string("\x00\x01\x1b\x0c\xff", 5)},
        Case{"two_pads", "SGk=", "Hi"},
        Case{"one_char_two_pads", "SQ==", "I"},
        Case{"full_groups", "YWJj", "abc"},
        Case{"blanks_and_breaks_skipped", " SGVs\nbG8=\t", "Hello"},
        Case{"url_safe_chars_skipped", "SG-V_sbG8=", "Hello"},
        Case{"padding_ends_decoding", "SGk=garbage!!", "Hi"},
        Case{"padding_split_by_skipped_chars", "SQ=\n=QUJD", "I"},
        Case{"padding_after_full_group_ignored", "YWJj=YWJj", "abcabc"},
        Case{"only_padding", "====", ""},
        Case{"empty", "", ""},
        Case{"no_alphabet_chars", "!!!!", ""},
        Case{"incomplete_three", "YWJ", std::nullopt},
        Case{"incomplete_one", "YWJjZ", std::nullopt},
        Case{"one_char_then_pads", "Y===", std::nullopt},
        Case{"pad_in_middle_then_more", "YW=J", std::nullopt},
        Case{"non_ascii", "SGVsbG8=\xC3\xA9", std::nullopt},
        Case{"non_ascii_before", "\xC3\xA9SGVsbG8=", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain decode is asserted first, so a failure on the wrapped text points at line-break
// handling and not at the reference string.
TEST(LenientBase64, LineBreakEvery76CharactersIsIgnored) {
  ASSERT_EQ(decode_lenient_base64(kLongB64), kLong);
  EXPECT_EQ(decode_lenient_base64(wrapped_every_76(kLongB64)), kLong);
}

// An array holding a valid Base64 string fails like the other non-string values; nothing is
// converted to text first.
TEST(LenientBase64, ValuesThatAreNotTextFail) {
  for (const auto& value : {nlohmann::json(5), nlohmann::json::array({"SGk="}), nlohmann::json(nullptr),
                            nlohmann::json(true), nlohmann::json::object()}) {
    EXPECT_EQ(decode_lenient_base64(value), std::nullopt) << value.dump();
  }
}

}  // namespace
}  // namespace kirna::testing
