#include <algorithm>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/probe_schedule.h"

namespace korvel::core::draxo2 {

// How long the pump may sleep: briefly while anything is in flight or waiting, else until
// the next probe is due (between 1 ms and 1 s). Held standby carriers are not timed here;
// their next probe time becomes the hint at which the frame dispatch kicks the pump as
// soon as a regular carrier hears something, so their probes ride an awake radio.
time::Duration Session::nextWake(time::MonoTime now) {
  if (!unackSet.empty() || !sendSet.empty() || !ackSet.empty()) {
    probeHint.store(0);
    return busyWake;
  }
  for (const carrierRef& c : carriers) {
    if (c->probeOutstanding || c->inflight > 0) {
      probeHint.store(0);
      return busyWake;
    }
  }
  time::Duration next = idleWakeMax;
  std::int64_t hint = 0;
  for (const carrierRef& c : carriers) {
    if (c->held()) {
      const std::int64_t due = nanosAt(c->probeSent) + standbyProbe.count();
      if (hint == 0 || due < hint) hint = due;
      continue;
    }
    const time::MonoTime due = c->probeSent + probeEvery(*this, *c, now);
    next = std::min(next, std::max(due - now, idleWakeMin));
  }
  probeHint.store(hint);
  for (const auto& [id, st] : ackWatch) {
    const bool recentData = st->lastDataAt != time::MonoTime{} && now - st->lastDataAt <= std::chrono::seconds(1);
    if (!st->ooo.empty() || (st->ackShots <= 1 && recentData)) return ackWatchWake;
  }
  return next;
}

}  // namespace korvel::core::draxo2
