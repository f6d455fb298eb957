/*
 * Serves one PDF print request. It reads the JSON body, picks the engine from the current
 * settings, downloads the note, writes it to a temporary file and prints it with the GDI engine or
 * SumatraPDF. Known failures before printing answer 400 (no URL), 500 (SumatraPDF needed but not
 * found) or 502 (download failed or refused). Any other std::exception is logged and answered 500
 * with its message. When the GDI engine throws, the request retries through SumatraPDF if one is
 * found.
 */
#include "pdf/print_pdf_endpoint.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "pdf/cetak_pdf_gdi.h"
#include "pdf/settings_filter.h"
#include "pdf/temp_note_file.h"
#include "service/envelopes.h"
#include "service/json_body.h"
#include "service/window_hook.h"
#include "settings/config.h"
#include "text/columns.h"
#include "text/field.h"

namespace kirna::pdf {

using Json = nlohmann::json;

namespace {

constexpr const char* kUnduhanGagal = "Tidak bisa mengambil nota dari server: ";

// Accepts a JSON object, or a body that text::is_empty counts as empty; anything else, such as an
// array, is refused with a BodyError.
Json read_request(const service::Request& req) {
  Json body = service::strict_json_body(req.http);
  if (!body.is_object() && !text::is_empty(body)) throw service::BodyError("Body JSON harus berupa objek");
  return body;
}

// A text member: "" when absent or Empty; anything else that is not text is
// the client's mistake.
std::string text_member(const Json& body, const char* key) {
  const Json* value = text::member(body, key);
  if (value == nullptr || text::is_empty(*value)) return {};
  if (!value->is_string()) throw text::FieldError(std::string(key) + " harus berupa teks");
  return value->get<std::string>();
}

// Names the exit code and the printer, or "default" when none was named.
std::string sumatra_failure(std::int64_t code, const std::string& printer) {
  return "SumatraPDF gagal mencetak (kode " + std::to_string(code) +
         "). Periksa nama printer: " + (printer.empty() ? "default" : printer);
}

}  // namespace

// Any value other than exactly "sumatra", including an empty or differently cased one, selects the
// GDI engine.
bool pilih_mesin_gdi(const std::string& pdf_engine) { return pdf_engine != "sumatra"; }
bool pilih_mesin_gdi() { return pilih_mesin_gdi(settings::CFG.get(&settings::Settings::PDF_ENGINE)); }

service::Reply print_pdf_endpoint(const service::Request& req, const PdfEngines& engines) {
  // Declared first so that it goes last: the reply is decided before the
  // file is removed, on every path.
  std::unique_ptr<TempNoteFile> note;
  try {
    const Json body = read_request(req);
    // Trimmed, so a URL of only white space counts as missing.
    const std::string url = text::trim(text_member(body, "url"));
    if (url.empty()) return service::legacy_error(400, "URL nota tidak disebut");
    std::string printer = text_member(body, "printer_name");
    // A printer named in the request wins over the PRINTER_PDF setting; when both are empty, the
    // printer stays empty, meaning the default printer.
    if (printer.empty()) printer = settings::CFG.get(&settings::Settings::PRINTER_PDF);
    const std::string print_settings = text_member(body, "print_settings");
    const std::string sumatra_path = settings::CFG.get(&settings::Settings::SUMATRA_PATH);

    const bool gdi = pilih_mesin_gdi();
    std::optional<std::filesystem::path> sumatra;
    // Looked up before the download, so a missing SumatraPDF ends the request without fetching the
    // note.
    if (!gdi) {
      sumatra = cari_sumatra(sumatra_path, engines.sumatra_kandidat);
      if (!sumatra) return service::legacy_error(500, kSumatraTidakDitemukan);
    }

    NoteAnswer answer;
    try {
      answer = download_note(url, engines.download);
    } catch (const DownloadError& failure) {
      return service::legacy_error(502, kUnduhanGagal + std::string(failure.what()));
    }
    // A refusal message derived from the server's answer is also answered with 502, before
    // anything is written to disk.
    if (auto refused = refusal_message(answer)) return service::legacy_error(502, *refused);

    note = std::make_unique<TempNoteFile>(answer.body);
    // Once the bytes are on disk, the copy in memory is cleared and asked to release its storage
    // so it is not held during the print.
    answer.body.clear();
    answer.body.shrink_to_fit();

    if (auto hook = service::gui_instance()) {
      // The history entry receives the whole request body.
      hook->add_history(service::time_of_day(), "nota_pdf", printer.empty() ? "(default)" : printer, url, body);
      hook->log("PDF -> " + (printer.empty() ? std::string("printer default") : printer));
    }

    // Filtered once; both engines receive the same kept settings.
    const std::string kept = filter_print_settings(print_settings);
    if (gdi) {
      try {
        // With no printer named, GDI is given the system default printer's name when
        // engines.default_printer is set. SumatraPDF instead gets -print-to-default through the
        // empty printer.
        const std::string device = printer.empty() && engines.default_printer ? engines.default_printer() : printer;
        engines.gdi(note->path_text(), device, kept, kNamaDokumenPdf);
        service::hook_log("PDF dicetak langsung oleh agent");
        return service::legacy_ok({{"mesin", "gdi"}});
      } catch (const std::exception& failure) {
        // In GDI mode sumatra has no value yet, so it is looked up here. If none is found, the
        // bare throw passes the GDI error to the outer handler, which answers 500.
        sumatra = cari_sumatra(sumatra_path, engines.sumatra_kandidat);
        if (!sumatra) throw;
        service::hook_log(std::string("Cetak langsung gagal (") + failure.what() + "); dicoba lewat SumatraPDF");
      }
    }

    // Reached in SumatraPDF mode or after a GDI failure; sumatra holds a value on both paths.
    const platform::ProcessOutcome outcome =
        engines.run(*sumatra, sumatra_args(printer, kept, note->path_text()), engines.sumatra_limit);
    switch (outcome.kind) {
      // A process that never started is rethrown as an error, so the outer handler logs it and
      // answers 500.
      case platform::ProcessOutcome::Kind::not_started:
        throw std::runtime_error("SumatraPDF tidak bisa dijalankan: " + outcome.failure);
      case platform::ProcessOutcome::Kind::timed_out:
        return service::legacy_error(504, "Printer tidak merespons (timeout 90 detik)");
      case platform::ProcessOutcome::Kind::exited:
        break;
    }
    // Any nonzero exit code is answered 500 with the code and the printer.
    if (outcome.exit_code != 0) return service::legacy_error(500, sumatra_failure(outcome.exit_code, printer));
    return service::legacy_ok();
  } catch (const std::exception& failure) {
    service::hook_log(std::string("Error cetak PDF: ") + failure.what());
    return service::legacy_error(500, failure.what());
  }
}

}  // namespace kirna::pdf
