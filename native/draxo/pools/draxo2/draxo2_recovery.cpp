#include "native/draxo/pools/draxo2/draxo2_recovery.h"

namespace korvel::core::pools {
namespace {

// At least `gap` since `last`, a zero time counting as never.
bool longEnoughSince(time::MonoTime last, time::Duration gap, time::MonoTime now) {
  return last == time::MonoTime{} || now - last >= gap;
}

}  // namespace

recoveryThresholds recoveryThresholdsFor(bool peerSucceeded) {
  return peerSucceeded ? recoveryThresholds{2, 4} : recoveryThresholds{4, 8};
}

recoveryStep recoveryWanted(std::uint32_t streak, bool peerSucceeded) {
  const recoveryThresholds t = recoveryThresholdsFor(peerSucceeded);
  if (streak < t.low) return recoveryStep::none;
  return streak >= t.high ? recoveryStep::rebuild : recoveryStep::rebind;
}

std::size_t liveCarriers(const draxo2::Stats& stats) {
  std::size_t live = 0;
  for (const draxo2::CarrierStats& c : stats.Carriers) {
    if (c.draining || c.role == "standby" || c.stalled_ms != 0 || c.state == "stalled") continue;
    ++live;
  }
  return live;
}

recoveryStep recoveryGate::decide(recoveryStep wanted, bool peerSucceeded, std::optional<std::size_t> live,
                                  time::MonoTime now) {
  switch (wanted) {
    case recoveryStep::none:
      return recoveryStep::none;
    case recoveryStep::rebuild:
      if (!peerSucceeded && live && *live == 0) return recoveryStep::none;
      if (!longEnoughSince(_lastRebuild, draxo2RebuildCooldown, now)) return recoveryStep::none;
      if (!peerSucceeded && !longEnoughSince(_lastRebind, draxo2RebindGuard, now)) return recoveryStep::none;
      _lastRebuild = now;
      return recoveryStep::rebuild;
    case recoveryStep::rebind:
      if (!longEnoughSince(_lastRebind, draxo2RebindCooldown, now)) return recoveryStep::none;
      _lastRebind = now;
      return recoveryStep::rebind;
  }
  return recoveryStep::none;
}

}  // namespace korvel::core::pools
