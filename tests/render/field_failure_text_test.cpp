// The failure texts of the order documents' shared field readers, as clients
// see them: which document, which field, which item, which limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/default_settings.h"
#include "render/invoice.h"
#include "render/render_error.h"
#include "render/surat_jalan.h"

namespace kirna::render {
namespace {

using text::Json;

using Generator = std::function<std::string(const Json&)>;

// One case: which document, its input, which exception class is expected, and the message.
struct FailureText {
  const char* name;
  Generator generate;
  Json data;
  bool field_error;       // text::FieldError, else RenderError
  std::string text;       // the whole text, or its start when `prefix_only`
  bool prefix_only = false;  // the reason after it comes from the field rules
};

// Both documents are wrapped as the same Generator type, so one case list covers them.
const Generator kInvoice = [](const Json& d) { return generate_invoice_bytes(d); };
const Generator kNote = [](const Json& d) { return generate_surat_jalan_bytes(d); };

// The width limits differ: invoices accept 38–1000 and surat jalan 40–1000. Text such as "39" is
// read as a number, while a non-whole text or null width is a field error. Item positions count
// from 1, and so does the byte position of bad UTF-8: \xFF is the third byte of "Jl\xFF".
std::vector<FailureText> failure_texts() {
  return {
      {"invoice_width_too_small", kInvoice, {{"printer_width", 37}}, false,
       "Lebar printer invoice 37 terlalu kecil (minimal 38 karakter)"},
      {"invoice_width_too_large", kInvoice, {{"printer_width", 1001}}, false,
       "Lebar printer invoice 1001 terlalu besar (maksimal 1000 karakter)"},
      {"note_width_too_small", kNote, {{"printer_width", "39"}}, false,
       "Lebar printer surat jalan 39 terlalu kecil (minimal 40 karakter)"},
      {"note_width_too_large", kNote, {{"printer_width", 5000000}}, false,
       "Lebar printer surat jalan 5000000 terlalu besar (maksimal 1000 karakter)"},
      {"invoice_width_not_whole", kInvoice, {{"printer_width", "80.5"}}, true,
       "Kolom printer_width tidak valid: ", true},
      {"note_width_not_whole", kNote, {{"printer_width", nullptr}}, true, "Kolom printer_width tidak valid: ",
       true},
      {"invoice_item_qty", kInvoice, {{"items", {{{"qty", 1}}, {{"qty", "dua"}}}}}, true,
       "Kolom qty pada item 2 tidak valid: ", true},
      {"invoice_item_discount", kInvoice, {{"items", {{{"diskon", {1}}}}}}, true,
       "Kolom diskon pada item 1 tidak valid: ", true},
      {"invoice_total", kInvoice, {{"total", "banyak"}}, true, "Kolom total tidak valid: ", true},
      {"note_item_qty", kNote, {{"items", {{{"qty", 1}}, {{"kode", "A"}}, {{"qty", nullptr}}}}}, true,
       "Kolom qty pada item 3 tidak valid: ", true},
      {"invoice_text_not_utf8", kInvoice, {{"alamat", "Jl\xFF"}}, false,
       "Teks invoice bukan UTF-8 yang sah (byte ke-3)"},
  };
}

void PrintTo(const FailureText& c, std::ostream* os) { *os << c.name; }

// Mixing in DefaultSettingsTest runs each case on default settings and restores CFG afterwards.
class FieldFailureText : public testing::DefaultSettingsTest,
                         public ::testing::WithParamInterface<FailureText> {};

TEST_P(FieldFailureText, NamesTheField) {
  const FailureText& c = GetParam();
  std::string what;
  bool was_field_error = false;
  // FieldError is tried first, so a case counts as a field error only if that clause catches it.
  try {
    c.generate(c.data);
    FAIL() << "rendered without a failure";
  } catch (const text::FieldError& e) {
    was_field_error = true;
    what = e.what();
  } catch (const RenderError& e) {
    what = e.what();
  }
  EXPECT_EQ(was_field_error, c.field_error);
  // For reasons that come from the field rules only the start is fixed, but something must follow
  // it.
  if (c.prefix_only) {
    EXPECT_THAT(what, ::testing::StartsWith(c.text));
    EXPECT_GT(what.size(), c.text.size()) << "no reason after the field name";
  } else {
    EXPECT_EQ(what, c.text);
  }
}

// Test names come from each case's name field and must be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Documents, FieldFailureText, ::testing::ValuesIn(failure_texts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kirna::render
