// PRINT_HISTORY: the newest print jobs, newest first, at most 50, kept in
// memory for the window's history list and for reprinting.
//
// Thread-safety: GUI thread only (request threads reach it through the
// window hook, which runs their calls there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kirna::shell {

inline constexpr std::size_t kHistoryMax = 50;

// The item data role under which a history list row (column 0) keeps its
// entry's id (Qt::UserRole; plain int so this header needs no Qt).
inline constexpr int kHistoryRowIdRole = 0x0100;

struct HistoryItem {
  std::uint64_t id = 0;                 // the id of the entry's row in the history list
  std::optional<nlohmann::json> data;  // the request body; nullopt for finished printer bytes
  // As the endpoint gave them to the window hook (type not upper-cased):
  // together with `data` they tell which endpoint made the entry.
  std::string type;
  std::string info;
};

extern std::deque<HistoryItem> PRINT_HISTORY;

// Puts `item` at the front; when that makes more than kHistoryMax entries,
// removes the oldest and returns its row id so the list can drop that row.
std::optional<std::uint64_t> remember_print(HistoryItem item);

}  // namespace kirna::shell
