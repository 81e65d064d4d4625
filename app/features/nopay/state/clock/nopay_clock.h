#pragma once

// NopayClock: the test drive's time. `now` is an instant on the server's time line:
// anchored to the server time seen in API replies and moved on by the process's monotonic
// time, so a device clock that is minutes off does not shorten or stretch a trial. Until a
// server time is seen, `now` is the device's time moved on monotonically.
//
//   auto clock = std::make_shared<NopayClock>();           // the process stopwatch
//   NopayClock onTest(NopayClock::sourcesOf(virtualClock)); // a test's clock
//   clock->observe(roundTrip, serverNow);                   // each reply carrying the server time
//   clock->secondsUntil(trialEnd)                           // whole seconds left, rounded up
//
// Durations and budgets use `monotonic`; the device's wall time serves only saved-at stamps.

#include <chrono>
#include <cstdint>
#include <functional>

#include "lib/time/clock.h"

namespace korvel::app {

class NopayClock {
 public:
  // A round trip longer than this does not move an existing anchor.
  static constexpr std::chrono::microseconds kMaxAnchorRoundTrip{8'000'000};

  struct Sources {
    // Elapsed time of a stopwatch that never goes back, in whole microseconds.
    std::function<std::chrono::microseconds()> monotonic;
    // The device's current time (UTC).
    std::function<time::WallTime()> wall;
  };

  // The process-wide stopwatch and the device's clock.
  NopayClock();
  explicit NopayClock(Sources sources);

  // A stopwatch started now on the clock's monotonic time, and its wall time.
  static Sources sourcesOf(const time::Clock& clock);
  // The process's stopwatch (started at its first use) and the system's wall clock.
  static Sources processSources();

  // Server-anchored current time.
  time::WallTime now() const;
  std::chrono::microseconds monotonic() const;
  // Whole seconds from now until t, rounded up; 0 for now or a past instant.
  std::int64_t secondsUntil(time::WallTime t) const;

  // Anchors the clock at serverTime plus half the round trip, unless an anchor exists and
  // the round trip is longer than 8 s. The latest accepted observation wins.
  void observe(time::Duration roundTrip, time::WallTime serverTime);
  bool anchored() const { return _anchored; }

 private:
  Sources _sources;
  std::chrono::microseconds _anchorMono{};
  time::WallTime _anchorServer{};
  bool _anchored = false;
};

}  // namespace korvel::app
