#include "app/services/draxo/renewal/draxo_stuck_watch.h"

namespace korvel::app {

bool DraxoStuckWatch::observe(bool connecting, bool repairAllowed, time::MonoTime now) {
  if (!connecting || !repairAllowed) {
    _since.reset();
    return false;
  }
  if (!_since) _since = now;
  if (now - *_since < kStuckRepairAfter) return false;
  _since = now;
  return true;
}

}  // namespace korvel::app
