// Money text and number text. Pure; thread-safe; never throw.
#pragma once

#include <string>

#include "text/field.h"

namespace kirna::text {

// fmt_rupiah: read as a double (numbers, booleans, decimal text incl. inf/nan),
// rounded half to even, grouped by threes with full stops: 150000 -> "150.000",
// -0.4 -> "-0", inf -> "inf". Anything unreadable gives "0".
std::string fmt_rupiah(const Json& value);
std::string fmt_rupiah(double value);

// Number text: C's %g (six significant digits, no trailing zeros) in the C
// locale whatever the process locale; every NaN is written "nan".
std::string number_text(double value);

}  // namespace kirna::text
