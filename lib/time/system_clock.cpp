#include "lib/time/system_clock.h"

namespace korvel::time {

SystemClock& SystemClock::instance() {
  // Never destroyed: threads that outlive static destruction (a loaded library's runtime
  // serving until the process ends) still read the time while the process exits.
  static SystemClock* clock = new SystemClock;
  return *clock;
}

MonoTime SystemClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

WallTime SystemClock::wallNow() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

}  // namespace korvel::time
