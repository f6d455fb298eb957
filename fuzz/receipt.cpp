// The receipt from a sale request, under the receipt settings of the input's
// config part (see support/render_input.h). A sale either renders or fails
// with the renderer's own errors; a rendered receipt is one whole ESC/POS job.
#include <cstdint>
#include <string>
#include <string_view>

#include "render/receipt.h"
#include "render/render_error.h"
#include "support/check.h"
#include "support/render_input.h"
#include "text/field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sale = kirna::fuzz::render_input(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!sale) return 0;
  const auto rendered = kirna::fuzz::rendered_or_refused([&] { return kirna::render::generate_receipt_bytes(*sale); });
  if (!rendered) return 0;
  const std::string& bytes = *rendered;
  constexpr std::string_view kInitialise{"\x1b\x40"};
  constexpr std::string_view kDrawer{"\x1b\x70\x00\x19\xfa", 5};
  constexpr std::string_view kFeedAndCut{"\x1b\x64\x03\x1d\x56\x00", 6};
  FUZZ_CHECK(bytes.starts_with(kInitialise));
  FUZZ_CHECK(bytes.ends_with(kFeedAndCut));
  const kirna::text::Json* drawer = kirna::text::member(*sale, "open_drawer");
  const bool open_drawer = drawer != nullptr && kirna::text::truth(*drawer);
  FUZZ_CHECK(bytes.substr(kInitialise.size()).starts_with(kDrawer) == open_drawer);
  return 0;
}
