#pragma once

#include "lib/runtime/unique_function.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace korvel::runtime::detail {

// The shared part of one wait over several sources (a Select). Each source that can
// satisfy the wait first *claims* it with an atomic compare-and-swap, under the source's
// own mutex, and hands over its item in the same critical section; a source that loses the
// race keeps its item. Claiming takes no lock, so no lock order exists between sources.
//
// Resumption: the waiter is resumed only after both (a) registration with every source has
// finished and (b) the winner has handed over; each of the two calls finish() once and the
// second runs `resume`. So a source may win while registration is still going on without
// the waiter resuming under its feet.
class WaitCore {
 public:
  static constexpr int kNone = -1;
  // Claimed by the waiter itself: a non-blocking poll found nothing ready.
  static constexpr int kNothing = -2;

  bool claim(int index) {
    int expected = kNone;
    return _winner.compare_exchange_strong(expected, index, std::memory_order_acq_rel,
                                           std::memory_order_acquire);
  }
  bool claimed() const { return _winner.load(std::memory_order_acquire) != kNone; }
  int winner() const { return _winner.load(std::memory_order_acquire); }

  // Set before registration starts.
  void setResume(UniqueFunction resume) { _resume = std::move(resume); }
  // For a context shutting down, after claiming the core itself: the suspended
  // coroutine's handler, to destroy.
  UniqueFunction takeResume() { return std::move(_resume); }

  // Membership in the context's list of parked waits (ParkedWaits, guarded by its mutex).
  WaitCore* parkedPrev = nullptr;
  WaitCore* parkedNext = nullptr;
  bool parked = false;
  // Nothing of the core may be touched by the caller after this returns: the waiter may
  // already have resumed and destroyed it.
  void finish() {
    if (_gate.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      UniqueFunction resume = std::move(_resume);
      resume();
    }
  }

 private:
  std::atomic<int> _winner{kNone};
  std::atomic<int> _gate{2};
  UniqueFunction _resume;
};

// Cores a source has claimed while holding its mutex; declared before the lock guard, so
// that its destructor finishes them after the mutex is released.
class FinishList {
 public:
  FinishList() = default;
  FinishList(const FinishList&) = delete;
  FinishList& operator=(const FinishList&) = delete;
  ~FinishList() {
    for (std::size_t i = 0; i < _inline && i < _small.size(); ++i) _small[i]->finish();
    for (WaitCore* core : _more) core->finish();
  }
  void add(WaitCore* core) {
    if (_inline < _small.size()) {
      _small[_inline++] = core;
    } else {
      _more.push_back(core);
    }
  }

 private:
  std::array<WaitCore*, 4> _small{};
  std::size_t _inline = 0;
  std::vector<WaitCore*> _more;
};

}  // namespace korvel::runtime::detail
