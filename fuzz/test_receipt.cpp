// The test receipt for a line width given as JSON (a printer row's cpl). An
// Empty width means the default; a whole number from 1 to the maximum gives
// a receipt with rules of exactly that many dashes; anything else fails with
// FieldError or RenderError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "render/fixed_sequences.h"
#include "render/render_error.h"
#include "support/check.h"
#include "support/request_json.h"
#include "text/field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Text that is no JSON stands for itself as a JSON string.
  const kirna::text::Json cpl = kirna::fuzz::request_json(input).value_or(kirna::text::Json(std::string(input)));
  const QDateTime when(QDate(2026, 3, 9), QTime(7, 5));

  std::optional<std::int64_t> wanted;
  if (kirna::text::is_empty(cpl)) {
    wanted = kirna::render::kTestReceiptDefaultWidth;
  } else {
    try {
      wanted = kirna::text::whole_number(cpl);
    } catch (const kirna::text::FieldError&) {
    }
  }
  const bool valid = wanted && *wanted >= 1 && *wanted <= kirna::render::kTestReceiptMaxWidth;

  std::string bytes;
  try {
    bytes = kirna::render::test_bytes(cpl, when);
  } catch (const kirna::text::FieldError&) {
    FUZZ_CHECK(!wanted);
    return 0;
  } catch (const kirna::render::RenderError&) {
    FUZZ_CHECK(wanted && !valid);
    return 0;
  }
  FUZZ_CHECK(valid);
  const std::string rule = "\n" + std::string(static_cast<std::size_t>(*wanted), '-') + "\n";
  FUZZ_CHECK(bytes.find(rule) != std::string::npos);
  FUZZ_CHECK(bytes.find("Lebar   : " + std::to_string(*wanted) + " karakter\n") != std::string::npos);
  FUZZ_CHECK(bytes.find("Waktu   : 09/03/2026 07:05\n") != std::string::npos);
  FUZZ_CHECK(bytes.starts_with("\x1B\x40") && bytes.ends_with(std::string_view("\x1D\x56\x00", 3)));
  return 0;
}
