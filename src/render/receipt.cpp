/*
 * Lays out one customer receipt as ESC/POS bytes from a JSON request. generate_receipt_bytes takes
 * a settings snapshot, checks the width, and reads the head and, outside report mode, the sale
 * before building anything, so a bad field throws with no output. The helpers then append to one
 * EscPos builder in this order: initialise, optional drawer pulse, logo, shop head, then either
 * the report text or the sale body with totals and footers, each ending with a cut. One scratch
 * string is shared between the helpers so each line is built without a fresh allocation.
 */
#include "render/receipt.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "render/escpos.h"
#include "render/fields.h"
#include "render/logo.h"
#include "render/receipt_data.h"
#include "render/receipt_lines.h"
#include "settings/config.h"
#include "text/money.h"

namespace kirna::render {

namespace {

using escpos::ALIGN_CENTRE;
using escpos::ALIGN_LEFT;

// Appends text and LF through the builder's text operation.
void line(EscPos& printer, std::string& scratch, std::string_view text) {
  // Reusing scratch keeps the capacity the caller reserved across lines, and the text and its LF
  // go out in one call.
  scratch.assign(text);
  scratch.push_back('\n');
  printer.text(scratch);
}

// The logo, centred. Any failure is reported on standard output and the
// receipt goes on; the centring stays.
void print_logo(EscPos& printer, const settings::Settings& cfg) {
  const std::filesystem::path path = logo_path(settings::app_dir(), cfg.LOGO_FILENAME);
  std::error_code ec;
  // A missing or unreachable file skips the logo silently, before any alignment byte is sent.
  if (!std::filesystem::exists(path, ec)) return;
  printer.raw(ALIGN_CENTRE);
  try {
    // LOGO_WIDTH is the widest the logo may be in pixels; narrower pictures print at their own
    // size.
    printer.bit_image_column(load_logo_dots(path, cfg.LOGO_WIDTH));
  } catch (const std::exception& e) {
    // One write, so lines of receipts rendered at once do not interleave.
    std::cout << (std::string("Gagal cetak logo: ") + e.what() + "\n") << std::flush;
  }
}

void print_head(EscPos& printer, std::string& scratch, const ReceiptHead& head) {
  // Each block switches to centre and back to left, so later lines are left-aligned whatever came
  // before. kota and telepon are printed only inside the alamat block, so they are dropped when
  // there is no alamat.
  if (!head.toko.empty()) {
    printer.raw(ALIGN_CENTRE);
    printer.raw(escpos::SIZE_DOUBLE_WIDTH);
    printer.raw(escpos::BOLD_ON);
    line(printer, scratch, head.toko);
    printer.raw(escpos::BOLD_OFF);
    printer.raw(escpos::SIZE_NORMAL);
    printer.raw(ALIGN_LEFT);
  }
  if (head.alamat) {
    printer.raw(ALIGN_CENTRE);
    line(printer, scratch, *head.alamat);
    if (head.kota) line(printer, scratch, *head.kota);
    if (head.telepon) line(printer, scratch, "Telp: " + *head.telepon);
    printer.raw(ALIGN_LEFT);
  }
  if (head.header1 || head.header2) {
    printer.raw(ALIGN_CENTRE);
    if (head.header1) line(printer, scratch, *head.header1);
    if (head.header2) line(printer, scratch, *head.header2);
    printer.raw(ALIGN_LEFT);
  }
}

void print_report(EscPos& printer, std::string& scratch, const std::string& separator, const ReceiptHead& head) {
  printer.text(separator);
  printer.raw(ALIGN_LEFT);
  // The report text goes out unchanged, so the LF after it ends its last line even when the text
  // itself has none.
  printer.text(head.content);
  printer.text("\n");
  printer.raw(ALIGN_CENTRE);
  printer.text("\n\n");
  line(printer, scratch, "(....................)");
  line(printer, scratch, "Tanda Tangan");
  printer.text("\n\n\n");
  printer.cut();
}

void print_items(EscPos& printer, std::string& scratch, std::int64_t width, const ReceiptSale& sale) {
  std::string left;
  // Each item prints its name, then an optional indented promo line, then an amount line whose
  // right part is the request's own subtotal when one was given.
  for (const ReceiptItem& item : sale.items) {
    line(printer, scratch, item.nama);
    if (item.promo_name) {
      scratch.assign("   (");
      scratch.append(*item.promo_name);
      scratch.append(")\n");
      printer.text(scratch);
    }
    left.assign("   ");
    left.append(text::number_text(item.qty));
    left.append("x ");
    left.append(text::fmt_rupiah(item.harga));
    if (item.diskon > 0) {
      left.append(" (Disc ");
      left.append(text::fmt_rupiah(item.diskon));
      left.push_back(')');
    }
    const std::string right =
        item.given_subtotal ? text::fmt_rupiah(*item.given_subtotal) : text::fmt_rupiah(item.subtotal);
    item_amount_line(printer, width, left, right);
  }
}

void print_totals(EscPos& printer, std::int64_t width, const std::string& separator, const ReceiptSale& sale) {
  // With a discount, the gross amount is shown first: a total of 90000 with total_diskon 10000
  // prints Total 100000 and Hemat/Diskon -10000 before TOTAL 90000.
  if (sale.total_diskon > 0) {
    print_line(printer, width, "Total", sale.total + sale.total_diskon);
    print_line(printer, width, "Hemat/Diskon", -sale.total_diskon);
  }
  // Size 1 halves the usable columns inside print_line.
  print_line(printer, width, "TOTAL", sale.total, true, 1);
  printer.text("\n");
  if (sale.tunai > 0) print_line(printer, width, "Tunai", sale.tunai);
  if (sale.kartu > 0) print_line(printer, width, "Non-Tunai", sale.kartu);
  if (sale.poin > 0) print_line(printer, width, "Bayar Poin", sale.poin);
  printer.text(separator);
  print_line(printer, width, "KEMBALI", sale.kembali, true);
  printer.text("\n");
}

}  // namespace

std::string generate_receipt_bytes(const nlohmann::json& data) {
  const settings::Settings cfg = settings::CFG.snapshot();
  // Everything that can fail is read before the first byte or diagnostic.
  const std::int64_t width = checked_width(cfg.WIDTH_STRUK, "struk", {receipt::kMinWidth, receipt::kMaxWidth});
  const ReceiptHead head = read_receipt_head(data);
  ReceiptSale sale;
  // In report mode, sale stays default with no items, which is what the reserve below then counts.
  if (!head.report) sale = read_receipt_sale(data);

  const auto columns = static_cast<std::size_t>(width);
  std::string separator(columns, '-');
  separator.push_back('\n');
  std::string scratch;
  scratch.reserve(columns + 16);

  EscPos printer;
  // This is only a capacity estimate: width 42 with two items gives 256 + 18 * 50 = 1156 bytes.
  printer.reserve(256 + (12 + sale.items.size() * 3) * (columns + 8));
  printer.initialise();
  if (head.open_drawer) printer.drawer_pulse_pin2();
  if (cfg.CETAK_LOGO) print_logo(printer, cfg);
  print_head(printer, scratch, head);

  if (head.report) {
    print_report(printer, scratch, separator, head);
    return std::move(printer).output();
  }

  printer.text(separator);
  printer.text(kv("NO: " + sale.number, sale.when, width));
  printer.text(kv("KSR: " + sale.kasir, "CUST: " + sale.customer, width));
  printer.text(separator);
  print_items(printer, scratch, width, sale);
  printer.text(separator);
  print_totals(printer, width, separator, sale);

  printer.raw(ALIGN_CENTRE);
  if (sale.footer1) line(printer, scratch, *sale.footer1);
  if (sale.footer2) line(printer, scratch, *sale.footer2);
  if (sale.footer3) line(printer, scratch, *sale.footer3);
  printer.text("\n\n\n");
  printer.cut();
  return std::move(printer).output();
}

}  // namespace kirna::render
