// A request body being received, within the limit for one body and within
// what all bodies together may hold (BodyBudget). Memory is counted as it is
// allocated, so the budget bounds what the process holds, not only what has
// arrived.
//
// Thread-safety: one body per request thread; the budget is shared.
#pragma once

#include <cstddef>
#include <string>

#include "service/body_budget.h"

namespace kirna::service {

class BoundedBody {
 public:
  BoundedBody(std::size_t max_bytes, BodyBudget& budget) : max_bytes_(max_bytes), share_(budget) {}

  // Makes room for `bytes` in all. 0, or the status that refuses the body:
  // 413 over the limit for one body, 503 when the budget has no room now.
  int reserve(std::size_t bytes);
  // Appends, making room as needed; 0 or the refusing status as above.
  int append(const char* data, std::size_t size);

  std::string& text() { return text_; }

 private:
  const std::size_t max_bytes_;
  BodyBudgetShare share_;
  std::size_t allotted_ = 0;  // taken from the budget
  std::string text_;
};

}  // namespace kirna::service
