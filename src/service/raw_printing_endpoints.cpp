/*
 * Answers GET /printers and POST /print-bytes. get_printers lists queue names from the platform
 * spooler and falls back to an empty list. print_bytes_endpoint reads a lenient JSON body and
 * takes the printer from the body or the receipt-printer setting. It then decodes the Base64
 * payload and spools it under _PRINT_LOCK, and only after the spool returns does it record a
 * history entry and a log line through the window hook. Any exception on that path is logged and
 * becomes a legacy 500 reply carrying the exception text.
 */
#include "service/raw_printing_endpoints.h"

#include <stdexcept>

#include "platform/spooler.h"
#include "service/envelopes.h"
#include "service/json_body.h"
#include "service/lenient_base64.h"
#include "service/spool_raw.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "text/field.h"

namespace kirna::service {

using Json = nlohmann::json;

Reply get_printers(const Request&) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  if (platform::Spooler* spooler = platform::spooler()) {
    try {
      for (const auto& name : spooler->enum_printers()) names.push_back(name);
    } catch (const std::exception&) {
      // Names pushed before a failure are discarded, so the reply is the whole list or an empty
      // one.
      names = nlohmann::ordered_json::array();
    }
  }
  return json_reply(200, {{"printers", names}});
}

namespace {

// A member that text::member does not find becomes a JSON null, so each caller's text::is_empty
// test covers absence as well.
Json field_or_null(const Json& body, const char* key) {
  const Json* value = text::member(body, key);
  return value ? *value : Json();
}

}  // namespace

Reply print_bytes_endpoint(const Request& req) {
  try {
    // A body that fails lenient parsing is handled as an empty object, so it reaches the default
    // printer and the 400 checks below.
    Json body = lenient_json_body(req.http).value_or(Json::object());
    if (text::is_empty(body)) body = Json::object();
    if (!body.is_object()) throw std::runtime_error("Body JSON harus berupa objek");

    Json printer = field_or_null(body, "printer_name");
    // The receipt-printer setting is the fallback; if it is unset too, the request is refused with
    // 400 before anything is decoded.
    if (text::is_empty(printer)) printer = settings::CFG.get(&settings::Settings::PRINTER_STRUK);
    if (text::is_empty(printer)) return legacy_error(400, "Printer struk belum disetting");

    Json b64 = field_or_null(body, "bytes_b64");
    // `raw` is read only when `bytes_b64` is absent or empty; with neither, the empty string goes
    // through decoding and ends in one of the two 400 answers below.
    if (text::is_empty(b64)) b64 = field_or_null(body, "raw");
    if (text::is_empty(b64)) b64 = "";
    const std::optional<std::string> data = decode_lenient_base64(b64);
    if (!data) return legacy_error(400, "bytes_b64 bukan base64");
    if (data->empty()) return legacy_error(400, "bytes_b64 kosong");

    const Json title_field = field_or_null(body, "doc_title");
    const std::string title = text::is_empty(title_field) ? "STRUK" : text::field_text(title_field);

    // The type is checked only here, after the emptiness tests, so a non-string printer_name is
    // answered through the catch below with 500.
    if (!printer.is_string()) throw std::runtime_error("printer_name harus berupa teks");
    const std::string printer_name = printer.get<std::string>();
    {
      // The lock is scoped to the spool call alone, so the history and log steps below never hold
      // it.
      std::lock_guard lock(_PRINT_LOCK);
      spool_raw(printer_name, *data, "KirnaPOS " + title);
    }

    // For example, 312 decoded bytes with no doc_title give the history text "STRUK (312 byte)".
    const std::string count = std::to_string(data->size());
    if (auto hook = gui_instance()) {
      hook->add_history(time_of_day(), "bytes", printer_name, title + " (" + count + " byte)", std::nullopt);
      hook->log("🖨️ " + title + " -> " + printer_name + " · " + count + " byte");
    }
    return legacy_ok();
  } catch (const std::exception& failure) {
    hook_log(std::string("❌ Error: ") + failure.what());
    return legacy_error(500, failure.what());
  }
}

}  // namespace kirna::service
