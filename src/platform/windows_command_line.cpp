#include "platform/windows_command_line.h"

namespace kirna::platform {

namespace {

bool needs_quotes(std::wstring_view text) {
  return text.empty() || text.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

}  // namespace

std::wstring quote_windows_argument(std::wstring_view argument) {
  if (!needs_quotes(argument)) return std::wstring(argument);

  // Backslashes are literal except in a run that ends at a double quote:
  // there 2n backslashes give n, and 2n+1 give n plus a literal quote. So a
  // run before an inner quote is doubled plus one, and a run before the
  // closing quote is doubled.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring windows_command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
  std::wstring line;
  if (program.empty() || program.find_first_of(L" \t") != std::wstring_view::npos) {
    line.append(L"\"").append(program).append(L"\"");
  } else {
    line.append(program);
  }
  for (const std::wstring& argument : args) {
    line.push_back(L' ');
    line.append(quote_windows_argument(argument));
  }
  return line;
}

}  // namespace kirna::platform
