/*
 * Adds each entry at the front and evicts from the back, so an evicted entry is always the oldest
 * one.
 */
#include "shell/print_history.h"

#include <utility>

namespace kirna::shell {

std::deque<HistoryItem> PRINT_HISTORY;

std::optional<std::uint64_t> remember_print(HistoryItem item) {
  PRINT_HISTORY.push_front(std::move(item));
  if (PRINT_HISTORY.size() <= kHistoryMax) return std::nullopt;
  const std::uint64_t dropped = PRINT_HISTORY.back().id;
  PRINT_HISTORY.pop_back();
  return dropped;
}

}  // namespace kirna::shell
