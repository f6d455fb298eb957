// Polling with a deadline, so tests wait as long as a slow machine needs and
// no longer than the work takes on a fast one.
#pragma once

#include <chrono>
#include <functional>

namespace kirna::e2e {

using namespace std::chrono_literals;

// Calls `done` every few milliseconds until it returns true (→ true) or
// `timeout` has passed (→ false).
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval = 10ms);

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0 by the
// kernel and released).
int free_port();

}  // namespace kirna::e2e
