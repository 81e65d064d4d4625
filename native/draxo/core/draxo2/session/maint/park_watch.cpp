#include <algorithm>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/recovery_steps.h"

// The watch over a parked session's remaining regular carrier: silence is measured from
// the later of its last frame and the moment it began to owe, so a carrier that was quiet
// for long while owing nothing is not silent the instant it sends something.

namespace korvel::core::draxo2 {

void Session::watchParked(time::MonoTime now) {
  int regular = 0;
  int silentCount = 0;
  for (const carrierRef& c : carriers) {
    if (c->standby || c->dead || c->draining) continue;
    ++regular;
    const time::MonoTime since = std::max(c->lastRecvAt(), c->oweSince);
    if (c->owes() && now - since > silenceLimit(c->minrtt)) ++silentCount;
  }
  if (regular == 0 || silentCount != regular || parkSilent) return;
  parkSilent = true;
  parkSilentA.store(true);
  sessionStats::add(stats.parkedSilences);
  logf("draxo2: the parked carrier is silent");
  startCallback(*this, onParkSilent);
}

void Session::setParkWatch(bool on) {
  parkWatch = on;
  if (on && allSilent) {
    allSilent = false;
    startCallback(*this, onBack);
  }
  if (!on && parkSilent) clearParkSilent(*this);
  syncRecovering(*this);
}

}  // namespace korvel::core::draxo2
