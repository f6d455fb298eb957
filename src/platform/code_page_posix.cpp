// Code pages through iconv. The system's charset comes from the user's
// locale (LC_ALL / LC_CTYPE / LANG), read with newlocale so the process
// locale is left alone.
#include <cerrno>
#include <clocale>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "platform/code_page.h"

namespace kirna::platform {

namespace {

// Converts with a fresh iconv descriptor per call: descriptors carry shift
// state and are not safe to share between threads.
std::string convert(std::string_view in, const std::string& from, const std::string& to,
                    const std::string& failure) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw CodePageError("code page tidak dikenal: " + from + " -> " + to);
  }
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::size_t used = 0;
  bool flushing = false;
  for (;;) {
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dst_left)
                              : iconv(cd, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    std::size_t offset = in.size() - src_left;
    iconv_close(cd);
    throw CodePageError(failure + " (posisi byte " + std::to_string(offset) + ")");
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

class IconvCodePage : public CodePage {
 public:
  explicit IconvCodePage(std::string charset) : charset_(std::move(charset)) {
    // Fails early for an unknown name.
    iconv_t cd = iconv_open("UTF-8", charset_.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw CodePageError("code page tidak dikenal: " + charset_);
    iconv_close(cd);
  }
  std::string name() const override { return charset_; }
  std::string from_utf8(std::string_view utf8) const override {
    return convert(utf8, "UTF-8", charset_, "teks tidak dapat ditulis dalam code page " + charset_);
  }
  std::string to_utf8(std::string_view bytes) const override {
    return convert(bytes, charset_, "UTF-8", "teks bukan " + charset_ + " yang sah");
  }

 private:
  std::string charset_;
};

bool is_plain_ascii_charset(const std::string& name) {
  return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name.empty();
}

}  // namespace

std::unique_ptr<CodePage> code_page_named(const std::string& name) {
  return std::make_unique<IconvCodePage>(name);
}

std::unique_ptr<CodePage> make_system_code_page() {
  std::string charset;
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    charset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
  }
  // The C/POSIX locale reports ASCII; like current runtimes, treat it as
  // UTF-8 so that a service started without a locale still reads and writes
  // non-ASCII printer names.
  if (is_plain_ascii_charset(charset)) charset = "UTF-8";
  return std::make_unique<IconvCodePage>(charset);
}

}  // namespace kirna::platform
