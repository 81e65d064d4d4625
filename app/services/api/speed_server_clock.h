#pragma once

// SpeedServerClock: the server's clock as the speed tests read it, learnt from the "Date"
// header of the API client's fresh GET answers on the current base. A sample is kept only
// when it can be trusted:
//
//   clock.observe({.age = headers.value("age"), .currentBase = ApiEndpoint::current(),
//                  .date = headers.value("date"), .requestBase = base, .elapsed = took,
//                  .status = 200, .url = url});
//   if (auto s = clock.sample()) ...   // server time, the monotonic reading, the base
//
// Kept: an "https" URL whose base is known and is the current base, a 2xx status, an
// elapsed time from 0 to 5 s, no "Age" header that is a whole number (a cached answer), and
// a "Date" that parses as an HTTP date and formats back to the very same text. Anything else
// is ignored. Runs on the app's event loop.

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

  // `clock` gives the monotonic readings; it must outlive the object.
  explicit SpeedServerClock(const time::Clock& clock) : _clock(clock) {}

  void observe(const SpeedClockObservation& observation);
  const std::optional<SpeedClockSample>& sample() const { return _sample; }

 private:
  const time::Clock& _clock;
  std::optional<SpeedClockSample> _sample;
};

}  // namespace korvel::app
