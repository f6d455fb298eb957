// Linked only while src/platform/spooler_select.cpp does not exist yet:
// platform::spooler() refers to the selector, and these tests construct the
// backend directly, so "no spooler" is the honest answer here.
#include "platform/spooler.h"

namespace kirna::platform {
std::unique_ptr<Spooler> make_spooler_from_env() { return nullptr; }
}  // namespace kirna::platform
