// Kitchen tickets: the markup flattener on any text, and the ticket bytes
// around it. Flattening never grows the text and leaves no "[R]" or "[C]";
// the ticket is ESC @, the flattened text in Windows-1252 (one byte per
// character, one "?" per byte that is not UTF-8), four LF and a full cut.
// When the input reads as a JSON body, the ticket of that value is the
// ticket of its field text.
#include <cstdint>
#include <string>
#include <string_view>

#include "render/cp1252.h"
#include "render/ticket.h"
#include "support/check.h"
#include "support/request_json.h"
#include "text/field.h"

namespace {

namespace render = kirna::render;
using kirna::text::Json;

constexpr std::string_view kInitialise = "\x1B\x40";
constexpr std::string_view kFeedAndCut{"\x0A\x0A\x0A\x0A\x1D\x56\x00", 7};

std::size_t characters(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); pos += render::read_utf8_char(utf8, pos).size) ++count;
  return count;
}

bool has_no_markup_characters(std::string_view text) {
  return text.find_first_of("<[") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string flat = render::strip_ticket_markup(input);
  FUZZ_CHECK(flat.size() <= input.size());
  FUZZ_CHECK(flat.find("[R]") == std::string::npos && flat.find("[C]") == std::string::npos);
  if (has_no_markup_characters(input)) FUZZ_CHECK(flat == input);

  const std::string ticket = render::ticket_bytes(Json(std::string(input)));
  FUZZ_CHECK(ticket.starts_with(kInitialise) && ticket.ends_with(kFeedAndCut));
  const std::string_view body =
      std::string_view(ticket).substr(kInitialise.size(), ticket.size() - kInitialise.size() - kFeedAndCut.size());
  FUZZ_CHECK(body.size() == characters(flat));
  FUZZ_CHECK(body == render::to_cp1252(flat));
  if (!render::has_non_ascii(flat)) FUZZ_CHECK(body == flat);

  if (const auto content = kirna::fuzz::request_json(input)) {
    FUZZ_CHECK(render::ticket_bytes(*content) == render::ticket_bytes(Json(kirna::text::field_text(*content))));
  }
  return 0;
}
