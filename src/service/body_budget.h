// The bytes of request bodies held in memory by all connections together,
// against a ceiling: each body is capped on its own, and this caps what many
// bodies arriving at once can take.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>

namespace kirna::service {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t ceiling) : ceiling_(ceiling) {}

  // Takes `bytes` from the budget; false (and nothing taken) when they do not fit.
  bool take(std::size_t bytes) {
    std::size_t used = used_.load();
    do {
      if (bytes > ceiling_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
  }
  void give_back(std::size_t bytes) { used_.fetch_sub(bytes); }
  std::size_t used() const { return used_.load(); }

 private:
  const std::size_t ceiling_;
  std::atomic<std::size_t> used_{0};
};

// What one body has taken, given back when it goes.
class BodyBudgetShare {
 public:
  explicit BodyBudgetShare(BodyBudget& budget) : budget_(budget) {}
  ~BodyBudgetShare() { budget_.give_back(taken_); }
  BodyBudgetShare(const BodyBudgetShare&) = delete;
  BodyBudgetShare& operator=(const BodyBudgetShare&) = delete;

  bool take(std::size_t bytes) {
    if (!budget_.take(bytes)) return false;
    taken_ += bytes;
    return true;
  }

 private:
  BodyBudget& budget_;
  std::size_t taken_ = 0;
};

}  // namespace kirna::service
