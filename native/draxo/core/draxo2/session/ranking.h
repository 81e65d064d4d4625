#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

struct carrier;

// The carrier ranking the pump publishes after each pass: the carriers fit for new
// traffic, best (lowest score) first. A published ranking is never changed; the next
// publication replaces it whole, so the datagram path can read one without the session
// lock. Carriers are held by reference so that a carrier lost after publication stays a
// valid object (marked dead) until the next ranking drops it.
struct ranking {
  std::vector<std::shared_ptr<carrier>> cars;  // best first
  std::vector<time::Duration> scores;          // the score of each entry of cars
  std::vector<bool> risky;  // a copy of latency traffic sent on that carrier is worthwhile

  std::size_t size() const { return cars.size(); }
  bool empty() const { return cars.empty(); }
};

// How the session holds its ranking: a reference to an immutable snapshot, read and
// replaced whole from any thread. A mutex of its own guards the reference while it is
// copied or swapped, never the session lock. (GCC 12's std::atomic<std::shared_ptr>
// releases its internal lock after a load with relaxed ordering, so a load and a later
// store race on the stored pointer.)
using rankingRef = std::shared_ptr<const ranking>;
class atomicRanking {
 public:
  rankingRef load() const {
    std::lock_guard lock(_mu);
    return _ref;
  }
  // The snapshot replaced is let go outside the mutex.
  void store(rankingRef r) {
    {
      std::lock_guard lock(_mu);
      _ref.swap(r);
    }
  }

 private:
  mutable std::mutex _mu;
  rankingRef _ref;
};

}  // namespace korvel::core::draxo2
