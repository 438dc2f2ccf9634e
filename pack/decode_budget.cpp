/*
 * Counts decoded bytes across threads. A BudgetHold records what one input took from a
 * DecodeBudget and returns it on destruction or when another hold is moved in, which wakes the
 * waiting requests. Holds keep a plain pointer, so the budget must outlive them.
 */
#include "pack/decode_budget.h"

#include <utility>

#include "sprite/byte_size.h"

namespace pellmire::pack {

BudgetHold::BudgetHold(BudgetHold&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), held_(std::exchange(other.held_, 0)) {}

BudgetHold& BudgetHold::operator=(BudgetHold&& other) noexcept {
  if (this != &other) {
    if (budget_ != nullptr) budget_->Give(held_);
    budget_ = std::exchange(other.budget_, nullptr);
    held_ = std::exchange(other.held_, 0);
  }
  return *this;
}

BudgetHold::~BudgetHold() {
  if (budget_ != nullptr) budget_->Give(held_);
}

std::string BudgetHold::Take(DecodeBudget& budget, std::uint64_t bytes) {
  if (budget_ != nullptr && budget_ != &budget) return "a hold takes from one budget";
  std::string why = budget.Take(held_, bytes);
  if (!why.empty()) return why;
  budget_ = &budget;
  held_ += bytes;
  return {};
}

std::string DecodeBudget::Take(std::uint64_t already, std::uint64_t bytes) {
  const std::uint64_t total = already + bytes;
  // An unsigned sum that wrapped is smaller than its addend; it is refused too.
  if (total < bytes || total > limit_) {
    return "decoded, it would take " + FormatByteSize(total < bytes ? UINT64_MAX : total) +
           " of memory; the limit is " + FormatByteSize(limit_);
  }
  std::unique_lock lock(mutex_);
  // With a limit of 100 and 70 in use, a first request for 40 waits until at most 60 is in use.
  if (already == 0) freed_.wait(lock, [&] { return inUse_ == 0 || inUse_ + bytes <= limit_; });
  inUse_ += bytes;
  return {};
}

void DecodeBudget::Give(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    inUse_ -= bytes;
  }
  freed_.notify_all();
}

}  // namespace pellmire::pack
