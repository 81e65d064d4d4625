#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/in_use.h"

namespace korvel::core::draxo2 {

bool inUse(const carrier& c, time::MonoTime now) {
  if (now - c.lastUse <= inUseWindow) return true;
  const std::int64_t dgram = c.dgramAt.load(std::memory_order_relaxed);
  return dgram != 0 && c.s->nanosAt(now) - dgram <= inUseWindow.count();
}

// Whether the scheduler must keep new data off a carrier. Beyond the plain cases (gone,
// draining, held, stalled), during recovery a regular carrier that owes an answer and has
// gone silent is avoided as soon as some standby carrier carries traffic instead.
bool Session::unusable(const carrierRef& c, time::MonoTime now) {
  if (c->dead || c->draining || c->held()) return true;
  const Health h = c->state(now, cfg.ProbeInterval);
  if (h == Health::Stalled || h == Health::Dead) return true;
  if (c->standby || !recovering.load()) return false;
  bool standbyActive = false;
  for (const carrierRef& o : carriers) {
    if (o->standby && o->active && !o->dead) {
      standbyActive = true;
      break;
    }
  }
  if (!standbyActive || !c->owes()) return false;
  return now - c->lastRecvAt() > silenceLimit(c->minrtt);
}

bool Session::regularHeardWithin(time::MonoTime now, time::Duration d) {
  for (const carrierRef& c : carriers) {
    if (c->standby || c->dead || c->draining) continue;
    if (now - c->lastRecvAt() <= d) return true;
  }
  return false;
}

}  // namespace korvel::core::draxo2
