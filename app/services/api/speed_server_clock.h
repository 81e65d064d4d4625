#pragma once

// SpeedServerClock: the server's clock as the speed tests read it, learnt from the "Date"
// header of the API client's fresh GET answers on the current base, and carried forward on
// the app's monotonic clock so that a wrong device clock does not matter.
//
//   clock.observe({.age = headers.value("age"), .currentBase = ApiEndpoint::current(),
//                  .date = headers.value("date"), .requestBase = base, .elapsed = took,
//                  .status = 200, .url = url});
//   time::WallTime now = clock.current(ApiEndpoint::current());       // or SpeedRecoveryFailure
//   std::int64_t notAfter = clock.fixedDeadline(ApiEndpoint::current());  // now + 120 s, whole seconds
//
// A reading is taken only from an "https" URL whose base is known and is the current base,
// a 2xx status, a request that took 0 to 5 s, no "Age" header or one that reads as the
// integer 0 (anything else was served from a cache), and a "Date" that parses as an HTTP
// date and formats back to the very same text. Anything else is ignored. A reading is
// trusted for 30 s and only for the base it came from; otherwise the clock is unavailable
// ("clock_unavailable"). Readings are replaced whole. Runs on the app's event loop.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct SpeedClockObservation {
  std::optional<std::string> age;
  std::string currentBase;
  std::optional<std::string> date;
  // The base the request URL lies under; none when it lies under no known base.
  std::optional<std::string> requestBase;
  time::Duration elapsed{};
  int status = 0;
  std::string url;
};

struct SpeedClockSample {
  time::WallTime serverTime;
  // The clock's monotonic reading when the sample was taken.
  time::MonoTime observedAt;
  std::string base;
};

class SpeedServerClock {
 public:
  static constexpr time::Duration kMaxElapsed = std::chrono::seconds(5);
  // How long a reading is trusted.
  static constexpr time::Duration kTrustedFor = std::chrono::seconds(30);
  // How far ahead of the server's present the recovery deadline lies.
  static constexpr time::Duration kDeadlineAhead = std::chrono::seconds(120);

  // `clock` gives the monotonic readings; it must outlive the object.
  explicit SpeedServerClock(const time::Clock& clock) : _clock(clock) {}

  void observe(const SpeedClockObservation& observation);
  const std::optional<SpeedClockSample>& sample() const { return _sample; }

  // The server's time now, for a reading of `base` at most kTrustedFor old; throws
  // SpeedRecoveryFailure("clock_unavailable") otherwise.
  time::WallTime current(const std::string& base) const;
  // current(base) + kDeadlineAhead in whole seconds since 1970 UTC (rounded down); throws
  // like current.
  std::int64_t fixedDeadline(const std::string& base) const;

 private:
  const time::Clock& _clock;
  std::optional<SpeedClockSample> _sample;
};

// Whole seconds since 1970 UTC of an instant, rounded down.
std::int64_t unixSecondsFloor(time::WallTime t);

}  // namespace korvel::app
