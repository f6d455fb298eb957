#include "render/invoice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "render/cp1252.h"
#include "render/fields.h"
#include "render/render_error.h"
#include "settings/config.h"
#include "text/columns.h"
#include "text/money.h"

namespace kirna::render {

namespace {

using text::Json;

// ESC/P commands, written as they stand.
constexpr std::string_view kInit = "\x1B\x40";
constexpr std::string_view kPica = "\x1B\x50";   // 10 cpi
constexpr std::string_view kElite = "\x1B\x4D";  // 12 cpi
constexpr std::string_view kHalfPageLength = "\x1B\x43\x21";  // 33 lines
constexpr std::string_view kFullPageLength = "\x1B\x43\x42";  // 66 lines
constexpr std::string_view kLetterQuality{"\x1B\x78\x01", 3};
constexpr std::string_view kDraftQuality{"\x1B\x78\x00", 3};
constexpr std::string_view kBoldOn{"\x1B\x45\x01", 3};
constexpr std::string_view kBoldOff{"\x1B\x45\x00", 3};
constexpr char kLineFeed = '\x0A';
constexpr char kFormFeed = '\x0C';

constexpr std::size_t kHeadingColumn = 27;
constexpr std::size_t kHeadingCentre = 26;
constexpr std::size_t kHeadingCut = 26;
constexpr std::size_t kFooterHalf = 40;
constexpr std::size_t kMinFooterLines = 4;

struct Layout {
  std::size_t w10 = 0;
  std::size_t w12 = 0;
  std::size_t name_width = 0;
  int page_lines = 0;
  std::size_t rows_per_page = 0;
  bool half = false;
};

struct Heading {
  std::string toko;
  std::string alamat;
  std::string telepon;
  const Json* noinvoice = nullptr;
  std::string tanggal;
  std::string customer;
  std::string customer_alamat;
  std::string customer_kota;
};

Layout invoice_layout(const Json& data, const settings::Settings& cfg) {
  const std::int64_t w10 =
      printer_width(data, cfg.WIDTH_INVOICE, "invoice", {invoice::kMinWidth, invoice::kMaxWidth});
  Layout layout;
  layout.w10 = static_cast<std::size_t>(w10);
  layout.w12 = layout.w10 * 12 / 10;
  layout.name_width = layout.w12 - 45;
  layout.half = cfg.PAPER_SIZE_INVOICE == "HALF";
  layout.page_lines = layout.half ? 33 : 66;
  layout.rows_per_page = layout.half ? 15 : 45;
  return layout;
}

// Text or a number, written as field text; null, arrays and objects cannot
// stand in a heading.
std::string heading_value_text(const Json& value, const char* key) {
  if (value.is_null() || value.is_array() || value.is_object()) {
    throw text::FieldError("Kolom " + std::string(key) + " harus berupa teks atau angka");
  }
  return text::field_text(value);
}

Heading read_heading(const Json& data) {
  Heading h;
  h.toko = text::to_upper(text::first_code_points(text_or(data, "toko", ""), kHeadingCut));
  h.alamat = text::first_code_points(text_or(data, "alamat", ""), kHeadingCut);
  h.telepon = text::first_code_points("Telp: " + text_or(data, "telepon", "-"), kHeadingCut);
  h.noinvoice = text::member(data, "noinvoice");
  const Json* tanggal = text::member(data, "tanggal");
  h.tanggal = tanggal == nullptr ? std::string() : heading_value_text(*tanggal, "tanggal");
  h.customer = text::to_upper(text::first_code_points(text_or(data, "customer", "UMUM"), kHeadingCut));
  h.customer_alamat = text::first_code_points(text_or(data, "customer_alamat", ""), kHeadingCut);
  h.customer_kota = text::first_code_points(text_or(data, "customer_kota", ""), kHeadingCut);
  return h;
}

// The invoice number as shown on page `page` of `pages`. On a multi-page
// invoice a null number still reads "None" beside the page marker, as field
// text does; a list or object is never a number.
std::string invoice_display(const Heading& h, std::size_t page, std::size_t pages) {
  if (pages == 1) {
    return h.noinvoice == nullptr ? std::string() : heading_value_text(*h.noinvoice, "noinvoice");
  }
  std::string number;
  if (h.noinvoice != nullptr) {
    number = h.noinvoice->is_null() ? text::field_text(*h.noinvoice)
                                    : heading_value_text(*h.noinvoice, "noinvoice");
  }
  return number + " (Hal " + std::to_string(page) + "/" + std::to_string(pages) + ")";
}

// The item list; an absent or Empty `items` is one empty item, so the
// invoice still has its one page.
std::vector<const Json*> item_list(const Json& data) {
  static const Json kEmptyItem = Json::object();
  const Json* items = text::member(data, "items");
  if (items == nullptr || text::is_empty(*items)) return {&kEmptyItem};
  if (!items->is_array()) throw RenderError("Kolom items harus berupa daftar");
  std::vector<const Json*> list;
  list.reserve(items->size());
  for (const Json& item : *items) list.push_back(&item);
  return list;
}

std::string table_row(const Layout& layout, std::string_view number, std::string_view name,
                      std::string_view qty, std::string_view price, std::string_view discount,
                      std::string_view total) {
  std::string row = text::ljust(number, 3);
  row += text::ljust(name, layout.name_width);
  row += text::rjust(qty, 10);
  row += text::rjust(price, 11);
  row += text::rjust(discount, 9);
  row += text::rjust(total, 12);
  return row;
}

std::string remove_all(std::string text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
  return text;
}

// The name cell: the name cut to fit, the promotion (when there is one)
// flush right in the column with a blank before it whenever it fits.
std::string name_cell(const Json& item, std::size_t width) {
  std::string name = text_or(item, "nama", "");
  const std::string promo = text_or(item, "promo_name", "");
  if (promo.empty()) return text::ljust(text::first_code_points(name, width), width);

  const std::string wrapped = " (" + text::trim(remove_all(remove_all(promo, "Promo:"), "Promo")) + ")";
  const std::size_t wrapped_len = text::code_points(wrapped);
  if (text::code_points(name) + wrapped_len + 1 > width) {
    name = width > wrapped_len + 1 ? text::first_code_points(name, width - wrapped_len - 1) : std::string();
  }
  const std::size_t used = text::code_points(name) + wrapped_len;
  return name + std::string(used < width ? width - used : 0, ' ') + wrapped;
}

std::string item_row(const Layout& layout, const Json& item, std::size_t number) {
  const std::string context = "item " + std::to_string(number);
  const double qty = number_or_zero(item, "qty", context);
  const double discount = number_or_zero(item, "diskon", context) * qty;
  const std::string unit = text::first_code_points(text_or(item, "satuan", ""), 4);
  const Json* harga = text::member(item, "harga");
  const Json* subtotal = text::member(item, "subtotal");
  return table_row(layout, std::to_string(number), name_cell(item, layout.name_width),
                   text::number_text(qty) + " " + unit, harga ? text::fmt_rupiah(*harga) : "0",
                   discount > 0 ? text::fmt_rupiah(discount) : "-",
                   subtotal ? text::fmt_rupiah(*subtotal) : "0");
}

// The right-hand block of the last page, in print order.
std::vector<std::string> totals_block(const Json& data) {
  const double total = number_or_zero(data, "total");
  const double ppn = number_or_zero(data, "ppn");
  const bool include_ppn = [&] {
    const Json* v = text::member(data, "include_ppn");
    return v != nullptr && text::truth(*v);
  }();
  const double total_diskon = number_or_zero(data, "total_diskon");
  const double tunai = number_or_zero(data, "tunai");
  const double kartu = number_or_zero(data, "kartu");
  const double poin = number_or_zero(data, "poin");
  const double kembali = number_or_zero(data, "kembali");

  using invoice::format_right_line;
  std::vector<std::string> lines;
  if (ppn > 0 && include_ppn) {
    lines.push_back(format_right_line("Total Belanja", total));
    lines.push_back(format_right_line("PPN (Include)", ppn));
  } else if (ppn > 0) {
    lines.push_back(format_right_line("Total Belanja", total - ppn));
    lines.push_back(format_right_line("PPN", ppn));
  }
  lines.push_back(format_right_line("TOTAL TAGIHAN", total));
  if (tunai > 0) lines.push_back(format_right_line("Tunai", tunai));
  if (kartu > 0) lines.push_back(format_right_line("Non-Tunai", kartu));
  if (poin > 0) lines.push_back(format_right_line("Poin", poin));
  if (total_diskon > 0) lines.push_back(format_right_line("Hemat", total_diskon));
  if (tunai > 0 && kembali >= 0) lines.push_back(format_right_line("KEMBALI", kembali));
  return lines;
}

// Text goes to the printer as UTF-8, so bytes that are not UTF-8 fail the
// invoice rather than print as garbage.
void require_utf8(std::string_view text) {
  if (const std::size_t at = find_not_utf8(text); at != std::string_view::npos) {
    throw RenderError("Teks invoice bukan UTF-8 yang sah (byte ke-" + std::to_string(at + 1) + ")");
  }
}

// Collects the job's bytes and the line feeds of the current page.
class PageWriter {
 public:
  explicit PageWriter(std::string& out) : out_(out) {}

  void command(std::string_view bytes) { out_ += bytes; }
  void line(std::string_view text) {
    require_utf8(text);  // the same check as invoice::to_b, without the copy
    out_ += text;
    feed(1);
  }
  void feed(int count) {
    if (count <= 0) return;
    out_.append(static_cast<std::size_t>(count), kLineFeed);
    lines_ += count;
  }
  void form_feed() {
    out_ += kFormFeed;
    lines_ = 0;
  }
  int lines() const { return lines_; }

 private:
  std::string& out_;
  int lines_ = 0;
};

void write_rule(PageWriter& page, const Layout& layout) {
  page.command(kElite);
  page.line(std::string(layout.w12, '-'));
  page.command(kPica);
  page.command(kBoldOn);
}

void write_footer(PageWriter& page, const Layout& layout, const Json& data) {
  static constexpr std::array<std::string_view, 4> kSignatures = {
      "Hormat Kami,        Penerima,", "", "", "(__________)        (__________)"};
  const std::vector<std::string> totals = totals_block(data);
  const std::size_t footer_lines = std::max(kMinFooterLines, totals.size());
  page.feed(layout.page_lines - page.lines() - static_cast<int>(footer_lines) - 2);
  write_rule(page, layout);
  for (std::size_t i = 0; i < footer_lines; ++i) {
    const std::string_view left = i < kSignatures.size() ? kSignatures[i] : std::string_view();
    const std::string_view right = i < totals.size() ? std::string_view(totals[i]) : std::string_view();
    page.line(text::ljust(left, kFooterHalf) + text::rjust(right, kFooterHalf));
  }
  page.command(kBoldOff);
}

void write_continuation(PageWriter& page, const Layout& layout) {
  page.feed(layout.page_lines - page.lines() - 3);
  write_rule(page, layout);
  page.line(text::center(">>> BERSAMBUNG KE HALAMAN BERIKUTNYA >>>", layout.w10));
  page.feed(1);
  page.command(kBoldOff);
}

}  // namespace

namespace invoice {

std::string to_b(std::string_view text) {
  require_utf8(text);
  return std::string(text);
}

std::string format_right_line(std::string_view lbl, double val) {
  return text::ljust(lbl, 14) + ": " + text::rjust(text::fmt_rupiah(val), 14);
}

}  // namespace invoice

std::string generate_invoice_bytes(const Json& data) {
  if (!data.is_object()) throw RenderError("Data invoice harus berupa objek JSON");
  const settings::Settings cfg = settings::CFG.snapshot();
  const Layout layout = invoice_layout(data, cfg);

  std::string out;
  PageWriter page(out);
  page.command(kInit);
  page.command(kPica);
  page.command(layout.half ? kHalfPageLength : kFullPageLength);

  const Heading heading = read_heading(data);
  const std::vector<const Json*> items = item_list(data);
  const std::size_t pages = (items.size() + layout.rows_per_page - 1) / layout.rows_per_page;
  out.reserve(pages * static_cast<std::size_t>(layout.page_lines) * (layout.w12 + 8));

  const std::string table_head = table_row(layout, "NO", "NAMA BARANG", "QTY", "HARGA", "DISC", "TOTAL");
  for (std::size_t p = 1; p <= pages; ++p) {
    page.command(kLetterQuality);
    page.command(kBoldOn);
    page.line(text::ljust(heading.toko, kHeadingColumn) + text::center("I N V O I C E", kHeadingCentre) +
              text::rjust(heading.customer, kHeadingColumn));
    page.line(text::ljust(heading.alamat, kHeadingColumn) +
              text::center(invoice_display(heading, p, pages), kHeadingCentre) +
              text::rjust(heading.customer_alamat, kHeadingColumn));
    page.line(text::ljust(heading.telepon, kHeadingColumn) + text::center(heading.tanggal, kHeadingCentre) +
              text::rjust(heading.customer_kota, kHeadingColumn));
    page.command(kBoldOff);
    page.command(kDraftQuality);
    page.command(kElite);
    page.line(std::string(layout.w12, '='));
    page.line(table_head);
    page.line(std::string(layout.w12, '-'));

    const std::size_t first = (p - 1) * layout.rows_per_page;
    const std::size_t end = std::min(items.size(), first + layout.rows_per_page);
    for (std::size_t i = first; i < end; ++i) {
      const Json& item = *items[i];
      // An Empty item prints nothing but keeps its number.
      if (text::is_empty(item)) continue;
      if (!item.is_object()) {
        throw RenderError("Item " + std::to_string(i + 1) + " harus berupa objek");
      }
      page.line(item_row(layout, item, i + 1));
    }
    page.command(kPica);
    if (p == pages) {
      write_footer(page, layout, data);
    } else {
      write_continuation(page, layout);
    }
    page.form_feed();
  }
  return out;
}

}  // namespace kirna::render
