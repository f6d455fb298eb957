/*
 * Tests ticket_bytes and strip_ticket_markup: tags and alignment markers are flattened, the text
 * is written in Windows-1252 with "?" for what it cannot hold, and the result sits between "\x1B@"
 * and the fixed kFrameEnd tail.
 */
#include "render/ticket.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kirna::render {
namespace {

using text::Json;

// The fixed tail after the text; ticket_bytes adds no line break before it, as the empty encoding
// case shows.
const std::string kFrameEnd("\x0A\x0A\x0A\x0A\x1D\x56\x00", 7);

// All the rules in one pass: a [C] at line start goes, tags go, a mid-line [R] becomes two blanks
// and a mid-line [L] stays.
TEST(TicketBytes, WorkedExampleIsByteExact) {
  const std::string content =
      "[C]<b>MEJA 5</b>\n"
      "[L]2x Nasi Goreng[R]30.000\n"
      "Catatan [L] pedas";
  EXPECT_EQ(ticket_bytes(content),
            "\x1B@MEJA 5\n2x Nasi Goreng  30.000\nCatatan [L] pedas" + kFrameEnd);
}

struct MarkupCase {
  const char* name;
  std::string in;
  std::string out;
};
void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.name; }

class TicketMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(TicketMarkup, TagsAndMarkersAreFlattened) {
  EXPECT_EQ(strip_ticket_markup(GetParam().in), GetParam().out);
}

// A "<" removes everything up to the next ">", even across lines, but "<>" is no tag and a "<"
// with no ">" after it stays. Only one marker is taken per line start, the next counting as
// mid-line, and only "\n" starts a line. Tags go before markers, so "<b>[C]</b>" leaves [C] at the
// line start, where it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TicketMarkup,
    ::testing::Values(
        MarkupCase{"plain_text_unchanged", "Es Teh 2\nKopi 1\n", "Es Teh 2\nKopi 1\n"},
        MarkupCase{"tags_removed", "<b>Bold</b> <u>x</u><font size='2'>y</font>", "Bold xy"},
        MarkupCase{"tag_spans_lines", "a<img\nsrc=x>b", "ab"},
        MarkupCase{"less_than_eats_up_to_next_greater", "if a < b then\nc > d", "if a  d"},
        MarkupCase{"lone_less_than_stays", "a < b and a << c", "a < b and a << c"},
        MarkupCase{"empty_brackets_stay", "a<>b>c", "a<>b>c"},
        MarkupCase{"nested_open_goes_with_tag", "<<b>x", "x"},
        MarkupCase{"one_marker_per_line_start", "[C][R]x", "  x"},
        MarkupCase{"each_line_start", "[L]a\n[C]b\n[R]c", "a\nb\nc"},
        MarkupCase{"crlf_line_starts", "[C]A\r\n[R]B\r\n", "A\r\nB\r\n"},
        MarkupCase{"cr_alone_is_no_line_start", "x\r[C]y", "x\r  y"},
        MarkupCase{"mid_line_markers_become_two_blanks", "a[R]b[C]c", "a  b  c"},
        MarkupCase{"mid_line_left_marker_stays", "x [L] y", "x [L] y"},
        MarkupCase{"markers_are_case_sensitive", "[c]x[r]", "[c]x[r]"},
        MarkupCase{"empty_line_start_marker", "a\n[R]\n[L]", "a\n\n"},
        MarkupCase{"right_replaced_before_centre", "[[R]C]", "[  C]"},
        MarkupCase{"tag_removal_comes_first", "<b>[C]</b>Judul", "Judul"},
        MarkupCase{"utf8_kept", "[C]Caf\xC3\xA9 \xE2\x82\xAC" "5", "Caf\xC3\xA9 \xE2\x82\xAC" "5"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodingCase {
  const char* name;
  std::string in;
  std::string bytes;  // the encoded text between ESC @ and the feeds
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class TicketEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Each character outside Windows-1252, whatever its UTF-8 length, gives one "?", as does each of
// the unassigned_controls; "\r\n" passes as it is.
TEST_P(TicketEncoding, TextIsWindows1252) {
  EXPECT_EQ(ticket_bytes(GetParam().in), "\x1B@" + GetParam().bytes + kFrameEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TicketEncoding,
    ::testing::Values(EncodingCase{"euro_is_one_byte", "Rp \xE2\x82\xAC", "Rp \x80"},
                      EncodingCase{"latin1_letters", "Caf\xC3\xA9 \xC3\xB1", "Caf\xE9 \xF1"},
                      EncodingCase{"outside_the_code_page", "\xC4\x80 \xE4\xB8\xAD \xF0\x9F\x8D\x9C", "? ? ?"},
                      EncodingCase{"unassigned_controls", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "?????"},
                      EncodingCase{"carriage_returns_pass", "A\r\nB", "A\r\nB"},
                      EncodingCase{"no_line_break_added", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TicketBytes, ContentIsReadAsFieldText) {
  // Non-text content is written as its text: 42 as "42", true as "True" with a capital.
  EXPECT_EQ(ticket_bytes(Json(42)), "\x1B@" "42" + kFrameEnd);
  EXPECT_EQ(ticket_bytes(Json(true)), "\x1B@True" + kFrameEnd);
}

}  // namespace
}  // namespace kirna::render
