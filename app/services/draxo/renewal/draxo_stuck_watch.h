#pragma once

// DraxoStuckWatch: decides when a tunnel that keeps answering "connecting" is repaired.
//
//   DraxoStuckWatch watch;
//   if (watch.observe(status == connecting, repairAllowed, clock.now())) renew();
//
// The count starts at the first "connecting" seen; once kStuckRepairAfter has passed since
// then the tick repairs and the count starts again from that tick (so the next repair comes
// kStuckRepairAfter later at the earliest). Any other status, or a tick on which automatic
// repair is not allowed, clears the count.

#include <optional>

#include "app/services/draxo/renewal/draxo_renewal_schedule.h"
#include "lib/time/clock.h"

namespace korvel::app {

class DraxoStuckWatch {
 public:
  bool observe(bool connecting, bool repairAllowed, time::MonoTime now);
  void reset() { _since.reset(); }
  const std::optional<time::MonoTime>& since() const { return _since; }

 private:
  std::optional<time::MonoTime> _since;
};

}  // namespace korvel::app
