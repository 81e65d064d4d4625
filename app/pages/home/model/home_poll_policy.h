#pragma once

// HomePollPolicy: the home page's poll bookkeeping. It remembers the set of listed services
// still being set up and since when that set stands (the page polls every tick for 180 s
// after the set changed), and when the suspended services were last loaded (at most once
// every 300 s unless the stamp was cleared).
//
//   if (policy.provisioningFast(unconfiguredIds, now)) pollNow();
//   if (policy.suspendedDue(now)) loadSuspended();   // stamps now when it answers true
//   policy.clearSuspendedStamp();                     // the next suspendedDue answers true
//
// Times are the page clock's monotonic instants.

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

class HomePollPolicy {
 public:
  static constexpr time::Duration kProvisioningFastWindow = std::chrono::seconds(180);
  static constexpr time::Duration kSuspendedInterval = std::chrono::seconds(300);

  // An empty set forgets the remembered set and answers false; another set than the
  // remembered one (or none remembered) is remembered with `now`; true while less than
  // 180 s have passed since the remembered time.
  bool provisioningFast(const std::set<std::string>& unconfiguredIds, time::MonoTime now);
  // True, and stamps `now`, without a stamp or 300 s or more after it.
  bool suspendedDue(time::MonoTime now);
  void clearSuspendedStamp() { _suspendedStamp.reset(); }

  const std::set<std::string>& provisioningIds() const { return _provisioningIds; }
  const std::optional<time::MonoTime>& provisioningSince() const { return _provisioningSince; }
  const std::optional<time::MonoTime>& suspendedStamp() const { return _suspendedStamp; }

 private:
  std::set<std::string> _provisioningIds;
  std::optional<time::MonoTime> _provisioningSince;
  std::optional<time::MonoTime> _suspendedStamp;
};

// The page's 5 s ticks per normal poll: the poll period of the client poll policy (the
// inactive one while the app is inactive) in whole seconds over 5, rounded up.
int servicesPollTicks(bool appInactive);
// The greatest jitter (in ticks) of a poll cycle of `ticks`: floor(ticks x jitter % / 100).
int servicesPollJitterBound(int ticks);

}  // namespace korvel::app
