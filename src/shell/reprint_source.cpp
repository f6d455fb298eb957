#include "shell/reprint_source.h"

#include <optional>

#include "text/columns.h"
#include "text/field.h"
#include "text/money.h"

namespace kirna::shell {

namespace {

using Json = nlohmann::json;

constexpr const char* kSuratJalanType = "surat_jalan";
constexpr const char* kNotaPdfType = "nota_pdf";

// The history type /print-raw gives for `order`: its "type" text, "struk"
// when absent; none when "type" is no text (/print-raw refuses such orders
// before it adds an entry).
std::optional<std::string> print_raw_type(const Json& order) {
  const Json* type = text::member(order, "type");
  if (type == nullptr) return std::string("struk");
  if (!type->is_string()) return std::nullopt;
  return type->get<std::string>();
}

// The detail texts the endpoints write, in their own forms.
std::string print_raw_detail(const Json& order) {
  const Json* number = text::member(order, "noinvoice");
  const Json* total = text::member(order, "total");
  return "#" + text::field_text(number ? *number : Json()) + " - Rp " + text::fmt_rupiah(total ? *total : Json(0));
}

std::string surat_jalan_detail(const Json& order) {
  const Json* number = text::member(order, "nobukti");
  const Json* branch = text::member(order, "ke_cabang");
  return "#" + text::field_text(number ? *number : Json()) + " -> " + (branch ? text::field_text(*branch) : "");
}

bool pdf_detail_matches(const Json& request, const std::string& detail) {
  const Json* url = text::member(request, "url");
  if (url == nullptr || !url->is_string()) return false;
  const std::string& sent = url->get_ref<const std::string&>();
  return !text::trim(sent).empty() && (detail == sent || detail == text::trim(sent));
}

}  // namespace

ReprintSource reprint_source(const HistoryItem& item) {
  // An Empty body ({} from /print-raw) has nothing to lay out again either.
  if (!item.data || text::is_empty(*item.data)) return ReprintSource::bytes;
  const Json& data = *item.data;
  if (!data.is_object()) return ReprintSource::unknown;

  const std::optional<std::string> raw_type = print_raw_type(data);
  const bool raw_possible = raw_type == item.type;
  if (item.type != kSuratJalanType && item.type != kNotaPdfType) {
    // Only /print-raw gives other types, and always its order's own.
    return raw_possible ? ReprintSource::print_raw : ReprintSource::unknown;
  }

  const ReprintSource document =
      item.type == kSuratJalanType ? ReprintSource::surat_jalan : ReprintSource::nota_pdf;
  // The document endpoints give their type whatever the body says; a body
  // whose own type tells another type cannot have been a /print-raw order.
  if (!raw_possible) return document;

  // A /print-raw order may carry "type": "surat_jalan" (or "nota_pdf") and
  // was then printed as a receipt; a delivery note or PDF request may carry
  // the same type field. The detail text tells them apart.
  const bool raw_detail = item.info == print_raw_detail(data);
  const bool document_detail = document == ReprintSource::surat_jalan ? item.info == surat_jalan_detail(data)
                                                                      : pdf_detail_matches(data, item.info);
  if (raw_detail == document_detail) return ReprintSource::unknown;
  return raw_detail ? ReprintSource::print_raw : document;
}

std::string reprint_path(ReprintSource source) {
  switch (source) {
    case ReprintSource::print_raw:
      return "/print-raw";
    case ReprintSource::surat_jalan:
      return "/print-surat-jalan";
    case ReprintSource::nota_pdf:
      return "/print-pdf";
    case ReprintSource::bytes:
    case ReprintSource::unknown:
      break;
  }
  return "";
}

}  // namespace kirna::shell
