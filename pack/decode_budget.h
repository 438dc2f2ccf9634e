// The decoded bytes that inputs may hold at once (--max-decoded).
//
// An input's decoder asks for its pixels' bytes before it allocates them. More than the whole
// budget is refused at once, with a reason, so a file that claims gigabytes allocates nothing.
// Otherwise the first request of an input waits while the inputs being decoded on other threads
// hold so much that both would not fit: inputs decoded side by side never hold more than the
// budget together, beyond the one that is alone. An input that already holds bytes never waits
// for more, so the holders always finish.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace pellmire::pack {

class DecodeBudget;

// Bytes held of a budget, given back when the hold goes.
class BudgetHold {
 public:
  BudgetHold() = default;
  BudgetHold(BudgetHold&& other) noexcept;
  BudgetHold& operator=(BudgetHold&& other) noexcept;
  BudgetHold(const BudgetHold&) = delete;
  BudgetHold& operator=(const BudgetHold&) = delete;
  ~BudgetHold();

  // Takes `bytes` more: "" or why not ("decoded, it would take 9.3 GB of memory; the limit is
  // 1 GB"). Waits only when this hold has nothing yet.
  std::string Take(DecodeBudget& budget, std::uint64_t bytes);
  std::uint64_t Held() const { return held_; }

 private:
  DecodeBudget* budget_ = nullptr;
  std::uint64_t held_ = 0;
};

class DecodeBudget {
 public:
  explicit DecodeBudget(std::uint64_t limit) : limit_(limit) {}
  std::uint64_t Limit() const { return limit_; }

 private:
  friend class BudgetHold;
  std::string Take(std::uint64_t already, std::uint64_t bytes);
  void Give(std::uint64_t bytes);

  const std::uint64_t limit_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t inUse_ = 0;
};

}  // namespace pellmire::pack
