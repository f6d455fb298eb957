// Text in the system's ANSI code page, the encoding of config.ini.
//
// Everything inside the program is UTF-8; only the settings file is stored
// in the code page that Notepad and the system use by default. A character
// that the code page cannot hold, or bytes that are not text in it, raise
// CodePageError: nothing is ever replaced silently.
//
// Thread-safety: CodePage objects are immutable; system_code_page() and
// set_system_code_page() may be called from any thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kirna::platform {

class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CodePage {
 public:
  virtual ~CodePage() = default;
  // The code page's name, e.g. "UTF-8", "CP1252" (Linux) or "1252" (Windows).
  virtual std::string name() const = 0;
  // UTF-8 -> code page. Throws CodePageError for a character the code page
  // cannot represent or for text that is not valid UTF-8.
  virtual std::string from_utf8(std::string_view utf8) const = 0;
  // Code page -> UTF-8. Throws CodePageError for bytes that are not text in
  // the code page.
  virtual std::string to_utf8(std::string_view bytes) const = 0;
};

// A code page by name: an iconv charset name on Linux ("CP1252", "UTF-8"),
// a code page number on Windows ("1252", "CP1252", "UTF-8" = 65001).
// Throws CodePageError when the name is unknown.
std::unique_ptr<CodePage> code_page_named(const std::string& name);

// The code page of this system, chosen on first use: the locale's charset on
// Linux (the C/POSIX locale's ASCII is taken as UTF-8), the ANSI code page
// (GetACP) on Windows.
std::shared_ptr<const CodePage> system_code_page();
// Replaces the system code page (tests); nullptr returns to the system's own.
void set_system_code_page(std::shared_ptr<const CodePage> code_page);

// The platform's own choice, used by system_code_page().
std::unique_ptr<CodePage> make_system_code_page();

}  // namespace kirna::platform
