// The delivery note from a stock transfer request, under the invoice width
// of the input's config part (see support/render_input.h). A note either
// renders or fails with the renderer's own errors; a rendered one is UTF-8
// throughout (bad bytes become "?", commands are ASCII), one job ended by a
// single form feed, with one table row per item.
#include <cstdint>
#include <string>
#include <string_view>

#include "render/cp1252.h"
#include "render/render_error.h"
#include "render/surat_jalan.h"
#include "support/check.h"
#include "support/render_input.h"
#include "text/field.h"

constexpr std::string_view kCheckBoxEnd = "(          )\n";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto note = kirna::fuzz::render_input(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!note) return 0;
  const auto rendered = kirna::fuzz::rendered_or_refused([&] { return kirna::render::generate_surat_jalan_bytes(*note); });
  if (!rendered) return 0;
  const std::string& bytes = *rendered;
  FUZZ_CHECK(bytes.starts_with("\x1B\x40\x1B\x50"));
  FUZZ_CHECK(bytes.ends_with('\x0C'));
  FUZZ_CHECK(kirna::render::find_not_utf8(bytes) == std::string_view::npos);

  // Every item row ends with the empty check box (client text may add more).
  const kirna::text::Json* items = kirna::text::member(*note, "items");
  const std::size_t expected = items != nullptr && items->is_array() ? items->size() : 0;
  std::size_t found = 0;
  for (std::size_t at = bytes.find(kCheckBoxEnd); at != std::string::npos; at = bytes.find(kCheckBoxEnd, at + 1)) {
    ++found;
  }
  FUZZ_CHECK(found >= expected);
  return 0;
}
