/*
 * Decodes Base64 in one pass. Each alphabet character adds six bits to a group, and every four
 * characters yield three bytes. Other characters are skipped, and decoding stops at the padding
 * that completes a group.
 */
#include "service/lenient_base64.h"

#include <array>
#include <cstdint>

namespace kirna::service {

namespace {

constexpr std::array<std::int8_t, 256> make_table() {
  // Every byte outside the alphabet maps to -1, which the decoder skips.
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_lenient_base64(std::string_view text) {
  for (char c : text) {
    // Any byte of 0x80 or above fails the whole text before decoding starts.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int filled = 0;  // alphabet characters in the current group
  int pads = 0;    // "=" seen since the last alphabet character
  for (char c : text) {
    if (c == '=') {
      // Two characters followed by "==", or three by "=", complete the group.
      if (filled >= 2 && filled + ++pads >= 4) {
        if (filled == 2) out.push_back(static_cast<char>(group >> 4));
        else out.append({static_cast<char>(group >> 10), static_cast<char>((group >> 2) & 0xFF)});
        return out;
      }
      continue;
    }
    const int value = kTable[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    // An alphabet character resets the pad count, so an "=" between the characters of a group
    // never completes it.
    pads = 0;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++filled == 4) {
      out.append({static_cast<char>(group >> 16), static_cast<char>((group >> 8) & 0xFF), static_cast<char>(group & 0xFF)});
      group = 0;
      filled = 0;
    }
  }
  if (filled != 0) return std::nullopt;
  return out;
}

std::optional<std::string> decode_lenient_base64(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return decode_lenient_base64(value.get_ref<const std::string&>());
}

std::optional<std::string> decode_lenient_base64(const std::string& text) {
  return decode_lenient_base64(std::string_view(text));
}

std::optional<std::string> decode_lenient_base64(const char* text) {
  return decode_lenient_base64(std::string_view(text));
}

}  // namespace kirna::service
