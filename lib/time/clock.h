#pragma once

#include <chrono>

namespace korvel::time {

using Duration = std::chrono::nanoseconds;
// Monotonic instants: they never jump, and they are what every bound and timer is measured on.
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;
// Wall-clock instants: dates shown to people, token expiry, file times. They may jump.
using WallTime = std::chrono::time_point<std::chrono::system_clock, Duration>;

class VirtualClock;

// The one clock interface that every executor, timer and sleep of the system reads.
// Production code receives it injected; tests hand in a VirtualClock.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual MonoTime now() const = 0;
  virtual WallTime wallNow() const = 0;

  // Timer code schedules on virtual time through this; real clocks answer nullptr and
  // timers then use the event loop's own timers.
  virtual VirtualClock* asVirtual() { return nullptr; }
  const VirtualClock* asVirtual() const { return const_cast<Clock*>(this)->asVirtual(); }
};

// Milliseconds since the Unix epoch, the form most wire formats carry.
inline std::int64_t toUnixMillis(WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
inline WallTime fromUnixMillis(std::int64_t ms) { return WallTime{std::chrono::milliseconds(ms)}; }

}  // namespace korvel::time
