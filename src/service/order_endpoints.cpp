/*
 * Serves two order-printing endpoints: one renders a receipt or an invoice, the other a delivery
 * note. Each reads a strict JSON object body, takes the printer from the order or from the
 * settings, and notes the job in the GUI history when a hook exists. It then renders and spools
 * the bytes raw. Any exception is logged and answered as a legacy 500 carrying its message.
 */
#include "service/order_endpoints.h"

#include <stdexcept>
#include <string>

#include "platform/spooler.h"
#include "render/invoice.h"
#include "render/receipt.h"
#include "render/surat_jalan.h"
#include "service/envelopes.h"
#include "service/json_body.h"
#include "service/spool_raw.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "text/columns.h"
#include "text/field.h"
#include "text/money.h"

namespace kirna::service {

using Json = nlohmann::json;

namespace {

// Each endpoint words this its own way: the receipt side has always
// answered in English, the delivery note side in Indonesian.
constexpr const char* kNoSpoolerPrintRaw = "Printing library is not available: no print spooler on this system";
constexpr const char* kNoSpoolerSuratJalan = "Pustaka pencetakan tidak tersedia: tidak ada spooler printer di sistem ini";

// Returns the member whenever it is present, even a null, and the fallback otherwise.
Json member_or(const Json& body, const char* key, Json fallback) {
  const Json* value = text::member(body, key);
  return value ? *value : std::move(fallback);
}

Json read_order(const Request& req) {
  Json body = strict_json_body(req.http);
  // Thrown as BodyError so that it reaches the 500 answer with this text.
  if (!body.is_object()) throw BodyError("Body JSON harus berupa objek");
  return body;
}

// The named printer, or the setting when it is Empty. Throws when the
// client sent something other than text.
Json printer_or_setting(const Json& body, std::string settings::Settings::*setting) {
  Json printer = member_or(body, "printer_name", Json());
  // The setting is read through a member pointer, so one helper serves both the receipt and the
  // invoice printer settings.
  if (text::is_empty(printer)) printer = settings::CFG.get(setting);
  return printer;
}

std::string printer_text(const Json& printer) {
  // A number or an object in printer_name fails here instead of being formatted as text.
  if (!printer.is_string()) throw text::FieldError("printer_name harus berupa teks");
  return printer.get<std::string>();
}

}  // namespace

Reply print_endpoint(const Request& req) {
  try {
    const Json order = read_order(req);
    // A missing type means "struk"; only the exact string "invoice" selects the invoice printer
    // and renderer.
    const Json type = member_or(order, "type", "struk");
    const bool invoice = type == "invoice";
    const Json printer_field =
        printer_or_setting(order, invoice ? &settings::Settings::PRINTER_INVOICE : &settings::Settings::PRINTER_STRUK);
    if (text::is_empty(printer_field)) {
      return legacy_error(400, "Printer " + text::field_text(type) + " belum disetting");
    }
    const std::string printer = printer_text(printer_field);
    // Checked after the printer, so a missing printer with a non-string type still answers 400.
    if (!type.is_string()) throw text::FieldError("type harus berupa teks");
    const std::string& type_text = type.get_ref<const std::string&>();

    if (auto hook = gui_instance()) {
      // total defaults to 0 when absent, so the summary always shows an amount.
      const std::string summary = "#" + text::field_text(member_or(order, "noinvoice", Json())) + " - Rp " +
                                  text::fmt_rupiah(member_or(order, "total", 0));
      hook->add_history(time_of_day(), type_text, printer, summary, order);
      hook->log("🖨️ " + text::to_upper(type_text) + " -> " + printer);
    }

    // Rendering comes before the spooler check, so a render error is reported ahead of a missing
    // spooler.
    const std::string bytes = invoice ? render::generate_invoice_bytes(order) : render::generate_receipt_bytes(order);
    platform::Spooler* spooler = platform::spooler();
    // By this point the GUI history already holds the job, even when no spooler exists.
    if (spooler == nullptr) return legacy_error(500, kNoSpoolerPrintRaw);
    spool_raw(spooler, printer, bytes, "KirnaPOS " + type_text);
    return legacy_ok();
  } catch (const std::exception& failure) {
    hook_log(std::string("❌ Error: ") + failure.what());
    return legacy_error(500, failure.what());
  }
}

Reply print_surat_jalan_endpoint(const Request& req) {
  try {
    const Json order = read_order(req);
    const Json printer_field = printer_or_setting(order, &settings::Settings::PRINTER_INVOICE);
    if (text::is_empty(printer_field)) {
      return legacy_error(400, "Printer Invoice belum dikonfigurasi di Print Agent");
    }
    const std::string printer = printer_text(printer_field);

    if (auto hook = gui_instance()) {
      const std::string nobukti = text::field_text(member_or(order, "nobukti", Json()));
      const Json* ke_cabang = text::member(order, "ke_cabang");
      // When ke_cabang is absent, the summary ends with the arrow.
      const std::string summary = "#" + nobukti + " -> " + (ke_cabang ? text::field_text(*ke_cabang) : "");
      hook->add_history(time_of_day(), "surat_jalan", printer, summary, order);
      hook->log("🖨️ SURAT JALAN " + nobukti + " -> " + printer);
    }

    const std::string bytes = render::generate_surat_jalan_bytes(order);
    platform::Spooler* spooler = platform::spooler();
    if (spooler == nullptr) return legacy_error(500, kNoSpoolerSuratJalan);
    // A spool_raw failure propagates to the catch below and is answered as a 500.
    spool_raw(spooler, printer, bytes, "Surat Jalan");
    return legacy_ok();
  } catch (const std::exception& failure) {
    hook_log(std::string("❌ Error Surat Jalan: ") + failure.what());
    return legacy_error(500, failure.what());
  }
}

}  // namespace kirna::service
