#pragma once

// RateWindow: a fixed-window rate counter. Time is cut into buckets of `windowMs` counted
// from the Unix epoch (not a sliding window); each bucket allows `capacity` takes.
//
//   RateWindow perSecond(50, 1000);
//   if (!perSecond.take(nowMs)) drop();
//
// Every take counts, also one that is refused, so a flood stays refused until the bucket
// ends. Used by the journal's admission caps and by the per-screen interaction limits.

#include <cstdint>

namespace korvel::app {

class RateWindow {
 public:
  constexpr RateWindow(std::int64_t capacity, std::int64_t windowMs) : _capacity(capacity), _windowMs(windowMs) {}

  // Counts one event at `nowMs` (milliseconds since the epoch); true while the bucket of
  // nowMs has taken at most `capacity` events.
  bool take(std::int64_t nowMs) {
    const std::int64_t bucket = floorDiv(nowMs, _windowMs > 0 ? _windowMs : 1);
    if (bucket != _bucket) {
      _bucket = bucket;
      _count = 0;
    }
    ++_count;
    return _count <= _capacity;
  }

  std::int64_t capacity() const { return _capacity; }
  std::int64_t windowMs() const { return _windowMs; }
  // Events counted in the current bucket, refused ones included.
  std::int64_t count() const { return _count; }
  // Forgets the current bucket: the next take starts a new one.
  void reset() {
    _bucket = -1;
    _count = 0;
  }

 private:
  static constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
  }

  std::int64_t _capacity;
  std::int64_t _windowMs;
  std::int64_t _bucket = -1;
  std::int64_t _count = 0;
};

}  // namespace korvel::app
