#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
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

// How the session holds its ranking: an atomic reference to an immutable snapshot.
using rankingRef = std::shared_ptr<const ranking>;
using atomicRanking = std::atomic<rankingRef>;

}  // namespace korvel::core::draxo2
