// Code pages through MultiByteToWideChar / WideCharToMultiByte. No best-fit
// mapping: a character that the code page lacks makes the conversion fail
// instead of turning into a look-alike or "?".
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/code_page.h"

namespace kirna::platform {

namespace {

// Decodes bytes in code page cp to UTF-16. MB_ERR_INVALID_CHARS makes an invalid byte sequence
// fail the sizing call (n <= 0) instead of becoming a replacement character, and that failure
// throws. Empty input returns early because a zero length would make the call return 0, which here
// counts as failure.
std::wstring widen(UINT cp, std::string_view bytes, const std::string& failure) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                              nullptr, 0);
  if (n <= 0) throw CodePageError(failure);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

std::string narrow(UINT cp, const std::wstring& wide, const std::string& failure) {
  if (wide.empty()) return {};
  // UTF-8 and UTF-7 take neither flags nor the default-char check.
  const bool unicode_cp = cp == CP_UTF8 || cp == CP_UTF7;
  // WC_NO_BEST_FIT_CHARS stops a character without an exact match from becoming a look-alike.
  // used_default then reports any default character that was substituted, and that throws. For
  // UTF-8, WC_ERR_INVALID_CHARS rejects unpaired surrogates instead.
  DWORD flags = unicode_cp ? (cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0) : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  // For UTF-8 and UTF-7 the used-default pointer must be null.
  LPBOOL used_default_ptr = unicode_cp ? nullptr : &used_default;
  int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                              used_default_ptr);
  if (n <= 0 || used_default) throw CodePageError(failure);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      used_default_ptr);
  // The filling pass reports substitution too, so it is checked again.
  if (used_default) throw CodePageError(failure);
  return out;
}

class WindowsCodePage : public CodePage {
 public:
  // GetCPInfo rejects a code page the system does not have, so an unusable number fails here, not
  // at the first conversion.
  explicit WindowsCodePage(UINT cp) : cp_(cp) {
    CPINFO info;
    if (!GetCPInfo(cp_, &info)) throw CodePageError("code page tidak dikenal: " + std::to_string(cp_));
  }
  std::string name() const override { return std::to_string(cp_); }
  std::string from_utf8(std::string_view utf8) const override {
    std::string failure = "teks tidak dapat ditulis dalam code page " + name();
    // Both directions go through UTF-16. Invalid input and a character the target cannot hold give
    // the same message.
    return narrow(cp_, widen(CP_UTF8, utf8, failure), failure);
  }
  std::string to_utf8(std::string_view bytes) const override {
    std::string failure = "teks bukan code page " + name() + " yang sah";
    return narrow(CP_UTF8, widen(cp_, bytes, failure), failure);
  }

 private:
  UINT cp_;
};

}  // namespace

std::unique_ptr<CodePage> code_page_named(const std::string& name) {
  std::string digits = name;
  // Only these three spellings name UTF-8. Any other name must be a number, optionally prefixed
  // with CP in either case, e.g. "cp1252" -> "1252" -> 1252.
  if (digits == "UTF-8" || digits == "utf-8" || digits == "UTF8") return std::make_unique<WindowsCodePage>(CP_UTF8);
  if (digits.size() > 2 && (digits[0] == 'C' || digits[0] == 'c') && (digits[1] == 'P' || digits[1] == 'p')) {
    digits = digits.substr(2);
  }
  char* end = nullptr;
  unsigned long cp = std::strtoul(digits.c_str(), &end, 10);
  // Rejects trailing text and out-of-range values: "1252x" leaves end at 'x', "0" and "70000" fall
  // outside 1..65535, and an empty name leaves digits empty.
  if (digits.empty() || end == nullptr || *end != '\0' || cp == 0 || cp > 65535) {
    throw CodePageError("code page tidak dikenal: " + name);
  }
  return std::make_unique<WindowsCodePage>(static_cast<UINT>(cp));
}

std::unique_ptr<CodePage> make_system_code_page() { return std::make_unique<WindowsCodePage>(GetACP()); }

}  // namespace kirna::platform
