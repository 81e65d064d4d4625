/*
 * Derives the current instant from a pair of readings, a stopwatch value and a wall or server
 * time, by adding the stopwatch time elapsed since the pair was taken. Construction fills the pair
 * from the device and observe() replaces both halves; reading the time never changes it.
 */
#include "app/features/nopay/state/clock/nopay_clock.h"

#include "lib/time/system_clock.h"

namespace korvel::app {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

microseconds elapsedSince(const time::Clock& clock, time::MonoTime start) {
  return duration_cast<microseconds>(clock.now() - start);
}

}  // namespace

NopayClock::Sources NopayClock::sourcesOf(const time::Clock& clock) {
  const time::MonoTime start = clock.now();
  // The closures keep only the clock's address, so the clock must outlive every NopayClock built
  // on these sources.
  const time::Clock* c = &clock;
  return Sources{
      .monotonic = [c, start] { return elapsedSince(*c, start); },
      .wall = [c] { return c->wallNow(); },
  };
}

NopayClock::Sources NopayClock::processSources() {
  // The process's one stopwatch, started by its first reader.
  static const time::MonoTime start = time::SystemClock::instance().now();
  return Sources{
      .monotonic = [] { return elapsedSince(time::SystemClock::instance(), start); },
      .wall = [] { return time::SystemClock::instance().wallNow(); },
  };
}

NopayClock::NopayClock() : NopayClock(processSources()) {}

NopayClock::NopayClock(Sources sources) : _sources(std::move(sources)) {
  _anchorMono = _sources.monotonic();
  _anchorServer = _sources.wall();
}

time::WallTime NopayClock::now() const { return _anchorServer + (monotonic() - _anchorMono); }

microseconds NopayClock::monotonic() const { return _sources.monotonic(); }

std::int64_t NopayClock::secondsUntil(time::WallTime t) const {
  // Cutting to milliseconds comes before rounding up: 59.0004 s becomes 59000 ms and gives 59,
  // while 59.001 s gives 60.
  const std::int64_t ms = duration_cast<milliseconds>(t - now()).count();
  if (ms <= 0) return 0;
  return (ms + 999) / 1000;
}

void NopayClock::observe(time::Duration roundTrip, time::WallTime serverTime) {
  if (_anchored && roundTrip > kMaxAnchorRoundTrip) return;
  _anchorMono = monotonic();
  // Halved in whole microseconds, so a 301 us round trip adds 150.
  _anchorServer = serverTime + duration_cast<microseconds>(roundTrip) / 2;
  _anchored = true;
}

}  // namespace korvel::app
