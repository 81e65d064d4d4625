#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvel::netstack {

// Limits of a stack's memory accounting; 0 means no limit. Both are off by default: the
// owner of the stack decides whether to bound it.
struct MemoryLimits {
  std::uint64_t total = 0;          // all accounts together
  std::uint64_t perConnection = 0;  // each account alone
};

struct MemoryStats {
  std::uint64_t used = 0;
  std::uint64_t peak = 0;
  std::uint64_t denials = 0;   // tryCharge() calls refused by a limit
  std::uint64_t accounts = 0;  // accounts open now
};

namespace detail {
struct MemoryPoolState;
}

// One connection's (or one subsystem's) share of the stack's memory: buffered payload,
// queued segments, reassembly data. Thread-safe. Whatever it still holds when destroyed is
// given back to the pool, so a dropped connection can never leak its charge.
class MemoryAccount {
 public:
  explicit MemoryAccount(std::shared_ptr<detail::MemoryPoolState> pool);
  ~MemoryAccount();
  MemoryAccount(const MemoryAccount&) = delete;
  MemoryAccount& operator=(const MemoryAccount&) = delete;

  // Charges `bytes` when neither this account's limit nor the pool's total would be passed;
  // false (counted as a denial) otherwise.
  bool tryCharge(std::size_t bytes);
  // Charges unconditionally (memory the protocol must hold anyway, e.g. an arriving
  // segment it cannot refuse); the limits are then exceeded and further tryCharge() fail.
  void charge(std::size_t bytes);
  // Gives bytes back (never more than charged: the excess is ignored).
  void release(std::size_t bytes);
  std::uint64_t used() const { return _used.load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<detail::MemoryPoolState> _pool;
  std::atomic<std::uint64_t> _used{0};
};

// The memory ledger of one stack: a total and an account per connection, with limits that
// the owner may set at any time (none by default). Accounts keep the ledger alive, so
// they may outlive the stack.
class MemoryPool {
 public:
  explicit MemoryPool(MemoryLimits limits = {});

  void setLimits(MemoryLimits limits);
  MemoryLimits limits() const;
  std::shared_ptr<MemoryAccount> openAccount();
  MemoryStats stats() const;
  std::uint64_t used() const { return stats().used; }

 private:
  std::shared_ptr<detail::MemoryPoolState> _state;
};

}  // namespace korvel::netstack
