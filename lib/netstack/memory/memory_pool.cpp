#include "lib/netstack/memory/memory_pool.h"

#include <algorithm>

namespace korvel::netstack {

namespace detail {

struct MemoryPoolState {
  std::atomic<std::uint64_t> totalLimit{0};
  std::atomic<std::uint64_t> perConnectionLimit{0};
  std::atomic<std::uint64_t> used{0};
  std::atomic<std::uint64_t> peak{0};
  std::atomic<std::uint64_t> denials{0};
  std::atomic<std::uint64_t> accounts{0};

  void notePeak(std::uint64_t now) {
    std::uint64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }
};

}  // namespace detail

MemoryAccount::MemoryAccount(std::shared_ptr<detail::MemoryPoolState> pool) : _pool(std::move(pool)) {
  _pool->accounts.fetch_add(1, std::memory_order_relaxed);
}

MemoryAccount::~MemoryAccount() {
  release(used());
  _pool->accounts.fetch_sub(1, std::memory_order_relaxed);
}

bool MemoryAccount::tryCharge(std::size_t bytes) {
  const std::uint64_t own = _pool->perConnectionLimit.load(std::memory_order_relaxed);
  const std::uint64_t total = _pool->totalLimit.load(std::memory_order_relaxed);
  // Reserve in the pool first with a compare-and-swap, so that concurrent charges of
  // different accounts never pass the total together.
  std::uint64_t mine = _used.load(std::memory_order_relaxed);
  do {
    if (own != 0 && mine + bytes > own) {
      _pool->denials.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
  } while (!_used.compare_exchange_weak(mine, mine + bytes, std::memory_order_relaxed));
  std::uint64_t all = _pool->used.load(std::memory_order_relaxed);
  do {
    if (total != 0 && all + bytes > total) {
      _used.fetch_sub(bytes, std::memory_order_relaxed);
      _pool->denials.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
  } while (!_pool->used.compare_exchange_weak(all, all + bytes, std::memory_order_relaxed));
  _pool->notePeak(all + bytes);
  return true;
}

void MemoryAccount::charge(std::size_t bytes) {
  _used.fetch_add(bytes, std::memory_order_relaxed);
  _pool->notePeak(_pool->used.fetch_add(bytes, std::memory_order_relaxed) + bytes);
}

void MemoryAccount::release(std::size_t bytes) {
  std::uint64_t mine = _used.load(std::memory_order_relaxed);
  std::uint64_t take = 0;
  do {
    take = std::min<std::uint64_t>(mine, bytes);
  } while (!_used.compare_exchange_weak(mine, mine - take, std::memory_order_relaxed));
  if (take != 0) _pool->used.fetch_sub(take, std::memory_order_relaxed);
}

MemoryPool::MemoryPool(MemoryLimits limits) : _state(std::make_shared<detail::MemoryPoolState>()) {
  setLimits(limits);
}

void MemoryPool::setLimits(MemoryLimits limits) {
  _state->totalLimit.store(limits.total, std::memory_order_relaxed);
  _state->perConnectionLimit.store(limits.perConnection, std::memory_order_relaxed);
}

MemoryLimits MemoryPool::limits() const {
  return {_state->totalLimit.load(std::memory_order_relaxed), _state->perConnectionLimit.load(std::memory_order_relaxed)};
}

std::shared_ptr<MemoryAccount> MemoryPool::openAccount() { return std::make_shared<MemoryAccount>(_state); }

MemoryStats MemoryPool::stats() const {
  return {_state->used.load(std::memory_order_relaxed), _state->peak.load(std::memory_order_relaxed),
          _state->denials.load(std::memory_order_relaxed), _state->accounts.load(std::memory_order_relaxed)};
}

}  // namespace korvel::netstack
