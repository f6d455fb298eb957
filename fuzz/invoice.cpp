// The invoice from a request, under the invoice settings of the input's
// config part (see support/render_input.h). An invoice either renders or
// fails with the renderer's own errors. A rendered one is UTF-8 throughout
// (its commands are ASCII), has the page length the paper size asks for,
// and shows the page marker of every page when it has more than one.
#include <cstdint>
#include <string>
#include <string_view>

#include "render/cp1252.h"
#include "render/invoice.h"
#include "render/render_error.h"
#include "settings/config.h"
#include "support/check.h"
#include "support/render_input.h"
#include "text/field.h"

namespace {

using kirna::text::Json;

// Items as the invoice counts them: an absent or Empty list is one row.
std::size_t item_rows(const Json& data) {
  const Json* items = kirna::text::member(data, "items");
  if (items == nullptr || kirna::text::is_empty(*items)) return 1;
  return items->size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto invoice = kirna::fuzz::render_input(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!invoice) return 0;
  const auto rendered = kirna::fuzz::rendered_or_refused([&] { return kirna::render::generate_invoice_bytes(*invoice); });
  if (!rendered) return 0;
  const std::string& bytes = *rendered;
  const bool half = kirna::settings::CFG.get(&kirna::settings::Settings::PAPER_SIZE_INVOICE) == "HALF";
  const std::string_view start = half ? "\x1B\x40\x1B\x50\x1B\x43\x21" : "\x1B\x40\x1B\x50\x1B\x43\x42";
  FUZZ_CHECK(bytes.starts_with(start));
  FUZZ_CHECK(bytes.ends_with('\x0C'));
  FUZZ_CHECK(kirna::render::find_not_utf8(bytes) == std::string_view::npos);

  const std::size_t rows_per_page = half ? 15 : 45;
  const std::size_t pages = (item_rows(*invoice) + rows_per_page - 1) / rows_per_page;
  if (pages > 1) {
    std::size_t from = 0;
    for (std::size_t p = 1; p <= pages; ++p) {
      const std::string marker = "(Hal " + std::to_string(p) + "/" + std::to_string(pages) + ")";
      from = bytes.find(marker, from);
      FUZZ_CHECK(from != std::string::npos);
    }
  }
  return 0;
}
