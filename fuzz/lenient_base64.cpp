// Lenient Base64. Two readings of the input:
//  - as Base64 text: decoding never fails for anything but non-ASCII text or
//    an incomplete last group, ignores every character outside the alphabet
//    and "=", and matches a strict decoder on text without padding;
//  - as bytes: their standard Base64, with junk mixed in and text appended
//    after the padding, decodes to the same bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>

#include "service/lenient_base64.h"
#include "support/check.h"

namespace {

using kirna::service::decode_lenient_base64;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool in_alphabet(char c) { return kAlphabet.find(c) != std::string_view::npos; }

std::string standard_base64(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

void check_as_text(std::string_view text) {
  const std::optional<std::string> decoded = decode_lenient_base64(text);
  bool ascii = true;
  std::string kept;  // alphabet characters and "=" only
  std::size_t alphabet = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (in_alphabet(c)) ++alphabet;
    if (in_alphabet(c) || c == '=') kept.push_back(c);
  }
  if (!ascii) {
    FUZZ_CHECK(!decoded);
    return;
  }
  FUZZ_CHECK(decode_lenient_base64(kept) == decoded);
  if (decoded) FUZZ_CHECK(decoded->size() <= alphabet * 3 / 4);

  if (kept.find('=') == std::string::npos) {
    FUZZ_CHECK(decoded.has_value() == (alphabet % 4 == 0));
    if (decoded) {
      const auto strict = QByteArray::fromBase64Encoding(QByteArray::fromStdString(kept),
                                                         QByteArray::AbortOnBase64DecodingErrors);
      FUZZ_CHECK(strict.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
      FUZZ_CHECK(strict.decoded.toStdString() == *decoded);
    }
  }
}

void check_round_trip(std::string_view bytes) {
  const std::string encoded = standard_base64(bytes);
  FUZZ_CHECK(decode_lenient_base64(encoded) == std::string(bytes));

  // Line breaks, blanks and URL-safe characters between the characters are
  // skipped wherever they stand.
  static constexpr std::string_view kJunk[] = {"\r\n", " ", "\t", "-", "_", "\n"};
  std::string mixed;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    mixed += encoded[i];
    const auto pick = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[i % bytes.size()]);
    if (pick % 3 == 0) mixed += kJunk[pick % std::size(kJunk)];
  }
  FUZZ_CHECK(decode_lenient_base64(mixed) == std::string(bytes));

  // Padding that completes the last group ends the decoding: a whole group
  // and any ASCII after it are not read.
  if (encoded.ends_with('=')) {
    std::string after = "QUJD";
    for (char c : bytes.substr(0, 16)) after += static_cast<char>(c & 0x7f);
    FUZZ_CHECK(decode_lenient_base64(encoded + after) == std::string(bytes));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_as_text(input);
  check_round_trip(input);
  return 0;
}
