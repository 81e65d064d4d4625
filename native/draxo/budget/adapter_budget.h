#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace korvel::core::budget {

// Refusals of one reason. The member names are also the keys the diagnostics report them
// under. Reservations here carry no context and never wait, so only Capacity and Closed grow.
struct BudgetDenials {
  std::uint64_t Capacity = 0;  // the amount did not fit
  std::uint64_t Canceled = 0;  // the caller's context was cancelled
  std::uint64_t Deadline = 0;  // the caller's context ran out of time
  std::uint64_t Closed = 0;    // the budget was closed
  std::uint64_t Waits = 0;     // reservations that waited for room
  std::uint64_t Waiting = 0;   // reservations waiting now

  friend bool operator==(const BudgetDenials&, const BudgetDenials&) = default;
};

inline constexpr std::size_t kBudgetReasonCount = 8;
// The reason of the tunnel's fixed queue reserve (the only one in use).
inline constexpr std::size_t kBudgetUnspecified = 0;

using BudgetDenialStats = std::array<BudgetDenials, kBudgetReasonCount>;

// A byte ledger with a fixed limit: a reservation fits at once or is refused and counted
// under its reason (a reason number of 8 or more counts under 0). A closed budget refuses
// every reservation but still takes releases. Thread-safe; every call holds the lock for a
// few instructions only.
class AdapterBudget {
 public:
  explicit AdapterBudget(std::uint64_t limit);

  // Reserves `amount` bytes when they fit under the limit; true when reserved.
  bool tryReason(std::uint64_t amount, std::size_t reason);
  // Gives `amount` bytes back. Giving back more than is reserved is a caller's bug: it is
  // logged as an error and the ledger drops to zero instead of wrapping around.
  void release(std::uint64_t amount);
  // Refuses every later reservation; closing twice is harmless.
  void close();

  BudgetDenialStats denialStats() const;
  std::uint64_t limit() const { return _limit; }
  std::uint64_t used() const;
  bool closed() const;

 private:
  mutable std::mutex _mutex;
  const std::uint64_t _limit;
  std::uint64_t _used = 0;
  BudgetDenialStats _reasons{};
  bool _closed = false;
};

}  // namespace korvel::core::budget
