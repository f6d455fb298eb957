#include "platform/failure_text.h"

namespace kirna::platform {

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
// "literal" + std::string&& when inlined.
std::string failure_text(long code, std::string_view function, std::string_view message) {
  std::string text = "(";
  text += std::to_string(code);
  text += ", '";
  text += function;
  text += "', '";
  text += message;
  text += "')";
  return text;
}

}  // namespace kirna::platform
