/*
 * Lays out a note of goods sent between branches as bytes for a page printer.
 * generate_surat_jalan_bytes checks that the request is an object, derives the widths from
 * printer_width and reads every text field. It then writes through NoteWriter: commands pass raw,
 * and each text line is copied as UTF-8 with a question mark for each malformed byte, followed by
 * LF. Headings and details print at 10 cpi and item rows at 12 cpi, and the page ends with
 * signature columns and a form feed. A throw leaves the local buffer unreturned.
 */
#include "render/surat_jalan.h"

#include <cstdint>

#include "render/cp1252.h"
#include "render/fields.h"
#include "render/render_error.h"
#include "settings/config.h"
#include "text/columns.h"
#include "text/money.h"

namespace kirna::render {

namespace {

using text::Json;

constexpr std::string_view kInit = "\x1B\x40";
constexpr std::string_view kPica = "\x1B\x50";   // 10 cpi
constexpr std::string_view kElite = "\x1B\x4D";  // 12 cpi, item rows only
// The explicit length keeps the trailing zero byte of kBoldOff inside its view, where a plain
// literal would stop at it; the neighbouring constants are written the same way.
constexpr std::string_view kLetterQuality{"\x1B\x78\x01", 3};
constexpr std::string_view kBoldOn{"\x1B\x45\x01", 3};
constexpr std::string_view kBoldOff{"\x1B\x45\x00", 3};
constexpr char kLineFeed = '\x0A';
constexpr char kFormFeed = '\x0C';

constexpr std::string_view kCheckBox = "(          )";
constexpr std::string_view kSenderBlank = "(.....................)";
constexpr std::string_view kReceiverBlank = "(..................)";

struct Widths {
  std::size_t w = 0;    // every line at 10 cpi
  std::size_t h = 0;    // left half of the detail lines
  std::size_t w12 = 0;  // item rows at 12 cpi
  std::size_t col = 0;  // signature columns
};

Widths note_widths(const Json& data) {
  const std::int64_t w = printer_width(data, settings::CFG.snapshot().WIDTH_INVOICE, "surat jalan",
                                       {surat_jalan::kMinWidth, surat_jalan::kMaxWidth});
  const auto width = static_cast<std::size_t>(w);
  // Width 80 gives h 40, w12 96 and col 26, since 96 characters at 12 cpi span the same 8 inches
  // as 80 at 10 cpi.
  return {width, width / 2, width * 12 / 10, width / 3};
}

// The rows to print; an empty text or empty object stands for no items.
const Json* item_array(const Json& data) {
  const Json* items = text::member(data, "items");
  if (items == nullptr) return nullptr;
  if (items->is_array()) return items;
  if ((items->is_string() && items->get_ref<const std::string&>().empty()) ||
      (items->is_object() && items->empty())) {
    return nullptr;
  }
  throw RenderError("Kolom items harus berupa daftar");
}

std::string column_heads(const Widths& wd) {
  // The heading widths sum to w: 3 + 11 + (w - 40) + 7 + 7 + 12, so at 80 the name heading gets
  // 40.
  return text::ljust("NO", 3) + text::ljust("KODE", 11) + text::ljust("NAMA BARANG", wd.w - 40) +
         text::rjust("QTY", 7) + text::rjust("SATUAN", 7) + text::rjust("CEK FISIK", 12);
}

std::string item_row(const Widths& wd, const Json& item, std::size_t number) {
  if (!item.is_object()) {
    throw RenderError("Item " + std::to_string(number) + " harus berupa objek");
  }
  // The row widths sum to w12: 3 + 13 + name_width + 8 + 8 + 13, so at 96 the name column is 51.
  const std::size_t name_width = wd.w12 - 45;
  const double qty = number_or_zero(item, "qty", "item " + std::to_string(number));
  // Each cut leaves at least one blank: the code is cut to 12 in 13, the name to name_width - 1
  // and satuan to 7 in 8.
  return text::ljust(std::to_string(number), 3) +
         text::ljust(text::first_code_points(text_or(item, "kode", ""), 12), 13) +
         text::ljust(text::first_code_points(text_or(item, "nama", ""), name_width - 1), name_width) +
         text::rjust(text::number_text(qty), 8) +
         text::rjust(text::first_code_points(text_or(item, "satuan", "Pcs"), 7), 8) +
         text::rjust(kCheckBox, 13);
}

// Appends text as UTF-8 with "?" for each byte that is not part of
// well-formed UTF-8; runs of ASCII and valid characters are copied whole.
void append_utf8_or_question_marks(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the run not yet copied
  // find_not_utf8 gives the first bad byte at or after run, or npos. Each bad byte costs one
  // question mark and scanning resumes just after it, so a, one bad byte, then b becomes a?b.
  for (std::size_t bad = find_not_utf8(text, run); bad != std::string_view::npos; bad = find_not_utf8(text, run)) {
    out.append(text.substr(run, bad - run));
    out += '?';
    run = bad + 1;
  }
  out.append(text.substr(run));
}

class NoteWriter {
 public:
  explicit NoteWriter(std::string& out) : out_(out) {}
  // Commands are copied raw; only text goes through the UTF-8 check.
  void command(std::string_view bytes) { out_ += bytes; }
  void line(std::string_view text) {
    append_utf8_or_question_marks(out_, text);  // surat_jalan::to_b, without the copy
    out_ += kLineFeed;
  }

 private:
  std::string& out_;
};

}  // namespace

namespace surat_jalan {

std::string to_b(std::string_view text) {
  std::string out;
  append_utf8_or_question_marks(out, text);
  return out;
}

}  // namespace surat_jalan

std::string generate_surat_jalan_bytes(const Json& data) {
  if (!data.is_object()) throw RenderError("Data surat jalan harus berupa objek JSON");
  const Widths wd = note_widths(data);

  std::string out;
  NoteWriter note(out);
  note.command(kInit);
  note.command(kPica);
  note.command(kLetterQuality);

  // Status is compared after upper-casing, so draft in any case selects the draft texts.
  const bool draft = text::to_upper(text_or(data, "status", "")) == "DRAFT";
  const std::string dari_cabang = text_or(data, "dari_cabang", "");
  const std::string nobukti = text_or(data, "nobukti", "");
  const std::string dari_alamat = text_or(data, "dari_alamat", "");
  const std::string tanggal = text_or(data, "tanggal", "");
  const std::string ke_cabang = text_or(data, "ke_cabang", "");
  const std::string sopir = text_or(data, "sopir", "-");
  const std::string plat = text_or(data, "plat", "-");
  const std::string keterangan = text_or(data, "keterangan", "-");
  const std::string createby = text_or(data, "createby", "");
  const std::string label_pengirim = text_or(data, "label_pengirim", "Pengirim");
  const std::string label_sopir = text_or(data, "label_sopir", "Sopir");
  const std::string label_penerima = text_or(data, "label_penerima", "Penerima");
  // Reading items here throws before any item row is written when the member is not a list.
  const Json* items = item_array(data);

  note.command(kBoldOn);
  if (draft) {
    note.line(text::center("*** D R A F T ***", wd.w));
    note.line(text::center("TANDA TERIMA BARANG (BELUM DIKIRIM)", wd.w));
  } else {
    note.line(text::center("TANDA TERIMA BARANG", wd.w));
  }
  note.command(kBoldOff);
  note.line(std::string(wd.w, '='));

  // Detail values are never cut: a long left part pushes the right part on.
  const auto detail = [&](std::string_view left, std::string_view right) {
    note.line(text::ljust(left, wd.h) + std::string(right));
  };
  detail("DARI       : " + dari_cabang, "NO. BUKTI  : " + nobukti);
  detail(dari_alamat.empty() ? std::string() : "ALAMAT     : " + dari_alamat, "TANGGAL    : " + tanggal);
  detail("", "KEPADA     : " + ke_cabang);
  detail("SOPIR      : " + sopir, "PLAT NOMOR : " + plat);
  note.line(std::string(wd.w, '-'));

  note.command(kBoldOn);
  note.line(column_heads(wd));
  note.line(std::string(wd.w, '-'));
  note.command(kBoldOff);

  // Elite is switched on only around the item rows, and Pica is restored after them, since every
  // other line is sized for 10 cpi.
  note.command(kElite);
  if (items != nullptr) {
    // The reserve allows one row plus LF per item, with room left for the footer.
    out.reserve(out.size() + items->size() * (wd.w12 + 1) + 1024);
    std::size_t number = 1;
    for (const Json& item : *items) note.line(item_row(wd, item, number++));
  }
  note.command(kPica);
  note.line(std::string(wd.w, '-'));
  note.line("Keterangan: " + keterangan);
  if (draft) {
    note.command(kBoldOn);
    note.line(text::center("** DRAFT - STOK BELUM BERUBAH **", wd.w));
    note.command(kBoldOff);
  }
  note.line("");

  note.command(kBoldOn);
  note.line(text::ljust(label_pengirim, wd.col) + text::ljust(label_sopir, wd.col) + label_penerima);
  note.command(kBoldOff);
  // Four blank lines leave room for signatures between the labels and the names.
  out.append(4, kLineFeed);

  // Without a creator, the sender column gets a dotted blank to sign on; the receiver column
  // always does.
  const std::string sender = createby.empty() ? std::string(kSenderBlank) : "(" + createby + ")";
  note.line(text::ljust(sender, wd.col) + text::ljust("(" + sopir + ")", wd.col) + std::string(kReceiverBlank));
  out += kFormFeed;
  return out;
}

}  // namespace kirna::render
