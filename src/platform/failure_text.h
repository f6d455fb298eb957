// The one way a failed system call is told to users and clients on every
// platform: "(<code>, '<Function>', '<system's message>')", for example
// "(1801, 'OpenPrinter', 'The printer name is invalid.')".
#pragma once

#include <string>
#include <string_view>

namespace kirna::platform {

std::string failure_text(long code, std::string_view function, std::string_view message);

}  // namespace kirna::platform
