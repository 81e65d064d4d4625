#pragma once

#include "lib/time/clock.h"

namespace korvel::time {

// The machine's clocks: steady_clock for monotonic time, system_clock for wall time.
class SystemClock final : public Clock {
 public:
  static SystemClock& instance();

  MonoTime now() const override;
  WallTime wallNow() const override;
};

}  // namespace korvel::time
