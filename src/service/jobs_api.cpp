/*
 * Implements the print-job HTTP handlers: reporting status, printing a job, pulsing the cash
 * drawer, and listing or looking up recorded jobs. ps_print checks the fields and reserves the job
 * id in JOBS, so a repeated id gets the stored record back. It then resolves the printer and picks
 * the bytes: raw Base64, the drawer pulse, a test page or a rendered ticket. It commits a RUNNING
 * record, spools under _PRINT_LOCK, and finishes the record as success or failure. ps_drawer uses
 * the same printer resolution and spooling but records nothing, and a spool failure in either
 * handler still answers HTTP 200 with ok false.
 */
#include "service/jobs_api.h"

#include <chrono>
#include <optional>

#include "render/fixed_sequences.h"
#include "render/ticket.h"
#include "service/classify_win_error.h"
#include "service/envelopes.h"
#include "service/job_registry.h"
#include "service/jobs_api_fields.h"
#include "service/json_body.h"
#include "service/lenient_base64.h"
#include "service/spool_raw.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "settings/printer_directory.h"
#include "text/columns.h"
#include "text/field.h"

namespace kirna::service {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// Chosen at compile time from the target's predefined macros; any target that is neither Windows
// nor Apple reports linux.
std::string platform_name() {
#ifdef _WIN32
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

namespace {

// The member's value when present, else a default JSON null, so callers can hand the result
// straight to text::is_empty or resolve_printer.
Json member_or_null(const Json& body, const char* key) {
  const Json* value = text::member(body, key);
  return value ? *value : Json();
}

// A body that is JSON but not an object cannot be read by field; the
// server's generic 500 answers it.
void require_object(const Json& body) {
  if (!body.is_object()) throw text::FieldError("Body JSON harus berupa objek");
}

// Spools `copies` documents under _PRINT_LOCK, stopping at the first failure.
// Returns the failure, classified while its code is still at hand, or
// nothing when every copy was spooled.
std::optional<JobError> spool_copies(const std::string& printer, const std::string& data,
                                     const std::string& doc_name, std::int64_t copies) {
  // The lock is held across the whole loop, so the copies of one job go out without spooling from
  // other holders of _PRINT_LOCK in between.
  std::lock_guard lock(_PRINT_LOCK);
  try {
    // With copies of 3 and the second spool throwing, one copy has gone out and the third is never
    // tried.
    for (std::int64_t i = 0; i < copies; ++i) spool_raw(printer, data, doc_name);
  } catch (const std::exception& failure) {
    // The exception is classified here, while it is still in scope, and its what() text becomes
    // the message.
    return JobError{_classify_win_error(failure), failure.what()};
  }
  return std::nullopt;
}

// Answers a duplicate with the stored status and printer; duration_ms reads 0 when the record
// holds no duration yet.
Reply duplicate_reply(const std::string& job_id, const JobRecord& record) {
  return api_ok(OJson{{"job_id", job_id},
                      {"status", record.status},
                      {"duplicate", true},
                      {"printer", record.printer},
                      {"duration_ms", record.duration_ms.value_or(0)}});
}

// The bytes of one copy, or a refusal.
struct Payload {
  // choose_payload sets exactly one of bytes and refusal on every return.
  std::optional<std::string> bytes;
  std::optional<Reply> refusal;
};

// A non-empty raw field wins over type; after that, cash_drawer and test_print ignore content, and
// every other type needs content. For example, type "receipt" with both raw and content spools the
// decoded raw bytes.
Payload choose_payload(const Json& body, const std::string& type, const settings::PrinterEntry& entry) {
  const Json raw = member_or_null(body, "raw");
  if (!text::is_empty(raw)) {
    std::optional<std::string> decoded = decode_lenient_base64(raw);
    // A raw value that is not a string also ends here, because decode_lenient_base64 fails on any
    // JSON that is not a string.
    if (!decoded) return {std::nullopt, _api_err("INVALID_REQUEST", "raw bukan base64", 400)};
    return {std::move(decoded), std::nullopt};
  }
  if (type == "cash_drawer") return {std::string(render::DRAWER_PULSE), std::nullopt};
  if (type == "test_print") {
    // The printer entry's own line width, or the WIDTH_STRUK setting when the entry leaves it at
    // 0.
    const std::int64_t cpl = entry.chars_per_line != 0 ? entry.chars_per_line
                                                       : settings::CFG.get(&settings::Settings::WIDTH_STRUK);
    return {render::test_bytes(Json(cpl)), std::nullopt};
  }
  const Json content = member_or_null(body, "content");
  if (!text::is_empty(content)) return {render::ticket_bytes(content), std::nullopt};
  return {std::nullopt, _api_err("INVALID_REQUEST", "raw atau content wajib diisi", 400)};
}

}  // namespace

// Lists each alias printer together with the app name, version, platform and configured port; bind
// is always the fixed text 0.0.0.0.
Reply ps_status(const Request&) {
  OJson printers = OJson::array();
  for (const auto& entry : settings::alias_printers()) printers.push_back(settings::to_json(entry));
  return api_ok(OJson{{"app", settings::APP_NAME},
                      {"version", settings::APP_VERSION},
                      {"platform", platform_name()},
                      {"port", settings::CFG.get(&settings::Settings::PORT)},
                      {"bind", "0.0.0.0"},
                      {"printers", std::move(printers)}});
}

Reply ps_print(const Request& req) {
  const std::optional<Json> parsed = lenient_json_body(req.http);
  // A missing body, a non-JSON body and a JSON null all get INVALID_JSON.
  if (!parsed) return _api_err("INVALID_JSON", "Body bukan JSON", 400);
  const Json& body = *parsed;
  require_object(body);
  // An empty job_id gets a generated one here; a FieldError thrown for copies is not caught in
  // this handler.
  const PrintFields f = read_print_fields(body);
  // Checked before reserve, so an oversized id or type never reaches the registry.
  if (auto error = recorded_fields_error(f)) return _api_err("INVALID_REQUEST", *error, 400);

  // From here until the RUNNING record is committed this request holds the
  // job id's claim: a retry of the same id waits, then sees the record. A
  // refusal drops the claim and leaves the registry as it was.
  Reservation reservation = JOBS.reserve(f.job_id, f.force_print);
  // A duplicate answers with the stored record, and nothing is spooled.
  if (reservation.duplicate) return duplicate_reply(f.job_id, *reservation.duplicate);

  const Json printer_field = member_or_null(body, "printer");
  const std::optional<settings::PrinterEntry> entry = settings::resolve_printer(printer_field);
  if (!entry) {
    return _api_err("PRINTER_NOT_FOUND",
                    "Printer '" + text::field_text(printer_field) + "' tidak terdaftar di agent", 404);
  }
  if (!entry->enabled) {
    return _api_err("PRINTER_DISABLED",
                    "Printer '" + text::field_text(printer_field) + "' sedang nonaktif di agent", 409);
  }
  // The entry's name, not the requested field, is what gets spooled to, recorded and reported.
  const std::string& printer = entry->name;

  Payload payload = choose_payload(body, f.type, *entry);
  if (payload.refusal) return *payload.refusal;
  // No refusal means bytes is set.
  const std::string& data = *payload.bytes;

  // Only from here does the job exist in JOBS, as RUNNING with the resolved printer and the local
  // time; the ticket finishes that record later.
  const JobTicket ticket =
      reservation.claim.commit(JobRecord{JOB_RUNNING, printer, f.type, local_timestamp(), std::nullopt, std::nullopt});

  // duration_ms includes the wait for the lock.
  const auto start = std::chrono::steady_clock::now();
  // The spooler document name carries the type and the job id, e.g. "Kirna receipt JOB-12-0a1b2c".
  const std::optional<JobError> failure = spool_copies(printer, data, "Kirna " + f.type + " " + f.job_id, f.copies);
  const std::int64_t duration_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  if (!failure) {
    ticket.finish(JOB_SUCCESS, duration_ms);
    // An empty printer field is logged as kasir.
    const std::string requested = text::is_empty(printer_field) ? "kasir" : text::field_text(printer_field);
    hook_log("🖨️ " + text::to_upper(f.type) + " (" + requested + ") -> " + printer + " · " +
             std::to_string(data.size()) + " byte");
    return api_ok(OJson{{"job_id", f.job_id}, {"status", JOB_SUCCESS}, {"printer", printer}, {"duration_ms", duration_ms}});
  }

  const JobError& error = *failure;
  // The record keeps the classified error alongside the FAILED status.
  ticket.finish(JOB_FAILED, duration_ms, error);
  hook_log("❌ " + text::to_upper(f.type) + " -> " + printer + ": " + error.message);
  OJson reply{{"ok", false},
              {"job_id", f.job_id},
              {"status", JOB_FAILED},
              {"printer", printer},
              {"duration_ms", duration_ms},
              {"error", api_error_object(error.code, error.message)}};
  // Unlike the refusals above, a spool failure answers HTTP 200 with ok false, the job id and the
  // error object.
  return json_reply(200, reply);
}

Reply ps_drawer(const Request& req) {
  // A missing body, a non-JSON body and an empty value all become an empty object, so the printer
  // resolves from a null field.
  Json body = lenient_json_body(req.http).value_or(Json::object());
  if (text::is_empty(body)) body = Json::object();
  require_object(body);

  const std::optional<settings::PrinterEntry> entry = settings::resolve_printer(member_or_null(body, "printer"));
  if (!entry) return _api_err("PRINTER_NOT_FOUND", "Printer tidak terdaftar di agent", 404);
  if (!entry->enabled) return _api_err("PRINTER_DISABLED", "Printer sedang nonaktif di agent", 409);

  // A single pulse under the print lock; no duplicate check applies and nothing is recorded in
  // JOBS.
  const std::optional<JobError> failure =
      spool_copies(entry->name, std::string(render::DRAWER_PULSE), "Kirna drawer", 1);
  if (!failure) return api_ok(OJson{{"printer", entry->name}});
  return json_reply(200, OJson{{"ok", false},
                               {"printer", entry->name},
                               {"error", api_error_object(failure->code, failure->message)}});
}

Reply ps_jobs(const Request& req) {
  // A job_id path parameter selects the single-record lookup; without one, the route lists the
  // last records.
  if (auto it = req.path_params.find("job_id"); it != req.path_params.end()) {
    const std::string& job_id = it->second;
    const std::optional<JobRecord> record = JOBS.find(job_id);
    if (!record) return _api_err("JOB_NOT_FOUND", "job_id tidak dikenal", 404);
    OJson reply{{"job_id", job_id}};
    // update merges the record's fields in after job_id, so job_id stays the first key of the
    // ordered object.
    reply.update(record->to_json());
    return api_ok(reply);
  }

  const std::string limit_text = req.http.get_param_value("limit");
  // A limit that is present but empty counts as absent and gives the default.
  const std::size_t limit = read_jobs_limit(req.http.has_param("limit") ? &limit_text : nullptr);
  OJson jobs = OJson::array();
  for (const auto& [job_id, record] : JOBS.last(limit)) {
    OJson item{{"job_id", job_id}};
    item.update(record.to_json());
    jobs.push_back(std::move(item));
  }
  return api_ok(OJson{{"jobs", std::move(jobs)}});
}

}  // namespace kirna::service
