// The sale of a receipt as read from its JSON request, before any byte is
// laid out, so that a bad field fails the receipt before it has any effect.
// Pure; thread-safe. The structures point into the request they were read
// from and must not outlive it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirna::render {

struct ReceiptHead {
  bool open_drawer = false;
  std::string toko;  // upper-cased
  std::optional<std::string> alamat, kota, telepon, header1, header2;  // only when non-empty
  bool report = false;
  std::string content;  // report layout only
};

struct ReceiptItem {
  std::string nama;  // upper-cased
  std::optional<std::string> promo_name;
  double qty = 0, harga = 0, diskon = 0;
  double subtotal = 0;
  // The request's own subtotal, printed as given; null when it was computed.
  const nlohmann::json* given_subtotal = nullptr;
};

struct ReceiptSale {
  std::string number;  // upper-cased
  std::string when;    // date, a blank, time
  std::string kasir;
  std::string customer;
  std::vector<ReceiptItem> items;
  double total = 0, total_diskon = 0, tunai = 0, kartu = 0, poin = 0, kembali = 0;
  std::optional<std::string> footer1, footer2, footer3;
};

// The parts every layout prints (never fails: they are all text).
ReceiptHead read_receipt_head(const nlohmann::json& data);

// The sale part; throws text::FieldError or RenderError naming the field
// that cannot be read.
ReceiptSale read_receipt_sale(const nlohmann::json& data);

}  // namespace kirna::render
