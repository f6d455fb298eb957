/*
 * Turns a receipt request into the head and sale structures, applying defaults and upper-casing
 * before any layout. Text fields go through text_or or non_empty_text. Numbers go through
 * number_or, which keeps the default for an absent member but rethrows an unreadable one, labelled
 * with the field and, for items, their position. Items are read one by one, and their subtotals
 * are summed to give the total when the request has none.
 */
#include "render/receipt_data.h"

#include "render/fields.h"
#include "render/render_error.h"
#include "text/columns.h"
#include "text/field.h"

namespace kirna::render {

namespace {

using text::Json;

// Field text of a member that is present and not Empty.
std::optional<std::string> non_empty_text(const Json& object, const char* key) {
  const Json* value = text::member(object, key);
  if (!value || text::is_empty(*value)) return std::nullopt;
  return text::field_text(*value);
}

// Upper-casing by Unicode rules, with the common all-ASCII case done here.
std::string upper(std::string s) {
  for (char c : s) {
    // One byte of 0x80 or above means non-ASCII UTF-8, so the whole string goes to the Unicode
    // routine; otherwise only the letters a to z change.
    if (static_cast<unsigned char>(c) >= 0x80) return text::to_upper(s);
  }
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

// "item ke-3: " for an item's field, nothing for the sale's own fields.
std::string item_label(std::size_t index) {
  return index == kNoItem ? std::string() : "item ke-" + std::to_string(index + 1) + ": ";
}

double number_or(const Json& object, const char* key, double fallback, std::size_t item = kNoItem) {
  const Json* value = text::member(object, key);
  if (!value) return fallback;
  try {
    return text::field_number(*value);
  } catch (const text::FieldError& e) {
    // The new message keeps the inner reason in brackets after the item label and the field name.
    throw text::FieldError(item_label(item) + "'" + key + "' bukan angka (" + e.what() + ")");
  }
}

ReceiptItem read_item(const Json& item, std::size_t index) {
  if (!item.is_object()) throw RenderError(item_label(index) + "bukan objek");
  ReceiptItem out;
  out.nama = upper(text_or(item, "nama", "Item"));
  out.qty = number_or(item, "qty", 0, index);
  out.harga = number_or(item, "harga", 0, index);
  out.diskon = number_or(item, "diskon", 0, index);
  const Json* given = text::member(item, "subtotal");
  // A present subtotal wins even when it disagrees with qty, harga and diskon.
  if (given && !text::is_empty(*given)) {
    // Taken as it stands: a number (or true), never text that spells one.
    if (given->is_number()) {
      out.subtotal = given->get<double>();
    } else if (given->is_boolean()) {
      out.subtotal = 1.0;  // only true gets here: false is Empty
    } else {
      throw RenderError(item_label(index) + "'subtotal' bukan angka");
    }
    out.given_subtotal = given;
  } else {
    // diskon is taken per unit: qty 2, harga 5000 and diskon 500 give 2 * 4500 = 9000.
    out.subtotal = out.qty * (out.harga - out.diskon);
  }
  out.promo_name = non_empty_text(item, "promo_name");
  return out;
}

}  // namespace

ReceiptHead read_receipt_head(const Json& data) {
  ReceiptHead head;
  const Json* drawer = text::member(data, "open_drawer");
  head.open_drawer = drawer && text::truth(*drawer);
  head.toko = upper(text_or(data, "toko", ""));
  head.alamat = non_empty_text(data, "alamat");
  head.kota = non_empty_text(data, "kota");
  head.telepon = non_empty_text(data, "telepon");
  head.header1 = non_empty_text(data, "header1");
  head.header2 = non_empty_text(data, "header2");
  const Json* mode = text::member(data, "mode");
  // Only the exact text report selects the report layout; any other mode, or a mode that is not
  // text, gives a sale.
  head.report = mode && mode->is_string() && mode->get_ref<const std::string&>() == "report";
  // content is read only for reports, so a sale ignores it.
  if (head.report) head.content = text_or(data, "content", "");
  return head;
}

ReceiptSale read_receipt_sale(const Json& data) {
  ReceiptSale sale;
  sale.number = upper(text_or(data, "noinvoice", "-"));
  sale.when = text_or(data, "tanggal", "") + " " + text_or(data, "jam", "");
  // The cashier and customer names are cut to 15 and 20 code points before layout.
  sale.kasir = text::first_code_points(text_or(data, "kasir", "-"), 15);
  sale.customer = text::first_code_points(text_or(data, "customer", "UMUM"), 20);

  double running_sum = 0.0;
  if (const Json* items = text::member(data, "items")) {
    if (items->is_array()) {
      sale.items.reserve(items->size());
      for (std::size_t i = 0; i < items->size(); ++i) {
        sale.items.push_back(read_item((*items)[i], i));
        // The sum uses each item's subtotal, given or computed, and it becomes the total only when
        // the request has no total member.
        running_sum += sale.items.back().subtotal;
      }
    } else if (!((items->is_string() || items->is_object()) && text::is_empty(*items))) {
      // Only an empty text or an empty object stands for "no items".
      throw RenderError("'items' bukan daftar");
    }
  }

  sale.total = number_or(data, "total", running_sum);
  sale.total_diskon = number_or(data, "total_diskon", 0);
  sale.tunai = number_or(data, "tunai", 0);
  sale.kartu = number_or(data, "kartu", 0);
  sale.poin = number_or(data, "poin", 0);
  sale.kembali = number_or(data, "kembali", 0);
  sale.footer1 = non_empty_text(data, "footer1");
  sale.footer2 = non_empty_text(data, "footer2");
  sale.footer3 = non_empty_text(data, "footer3");
  return sale;
}

}  // namespace kirna::render
