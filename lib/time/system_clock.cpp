#include "lib/time/system_clock.h"

namespace korvel::time {

SystemClock& SystemClock::instance() {
  static SystemClock clock;
  return clock;
}

MonoTime SystemClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

WallTime SystemClock::wallNow() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

}  // namespace korvel::time
