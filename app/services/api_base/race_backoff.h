#pragma once

// RaceBackoff: after failover races that found no healthy base, no new race starts for a
// while: the base delay times 2^(losses − 1), at most 300 s (60, 120, 240, 300 s with the
// default 60 s). A won race or clear() lifts it.

#include <optional>

#include "lib/time/clock.h"

namespace korvel::app {

class RaceBackoff {
 public:
  static constexpr int kMaxFailures = 16;
  static constexpr time::Duration kMaxBlock = std::chrono::seconds(300);

  // `base` is the policy's current delay (read at each loss).
  void record(bool won, time::MonoTime now, time::Duration base);
  bool blocked(time::MonoTime now) const { return _blockedUntil && *_blockedUntil > now; }
  void clear();

  int failures() const { return _failures; }
  std::optional<time::MonoTime> blockedUntil() const { return _blockedUntil; }

 private:
  int _failures = 0;
  std::optional<time::MonoTime> _blockedUntil;
};

}  // namespace korvel::app
