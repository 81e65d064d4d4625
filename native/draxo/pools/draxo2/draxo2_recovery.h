#pragma once

// When the protocol 2 pool acts on flow dials that keep failing. A streak of failures that
// count against the engine first asks the client for fresh carriers (rebind), at most every
// 5 s; a longer streak closes the session so that the supervisor dials a new one (rebuild),
// at most every 15 s, and never while no carrier is live (then the path is down and a new
// session would not help). Without proof from the other engine that the path works, the
// thresholds are 4 and 8 and no rebuild follows a rebind within 2 s; with that proof, 2 and 4.

#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/session/stats2.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvel::core::pools {

inline constexpr time::Duration draxo2RebindCooldown = std::chrono::seconds(5);
inline constexpr time::Duration draxo2RebuildCooldown = std::chrono::seconds(15);
// Without peer proof, no rebuild this soon after a rebind.
inline constexpr time::Duration draxo2RebindGuard = std::chrono::seconds(2);

enum class recoveryStep { none, rebind, rebuild };

struct recoveryThresholds {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

recoveryThresholds recoveryThresholdsFor(bool peerSucceeded);

// What the streak asks for before any cool-down: none below low, a rebuild from high.
recoveryStep recoveryWanted(std::uint32_t streak, bool peerSucceeded);

// The carriers that can carry a flow now: not draining, not the standby, not stalled.
std::size_t liveCarriers(const draxo2::Stats& stats);

// The times of the last rebind and rebuild (zero: never) and the decision on them. Not
// locked: its owner guards it.
class recoveryGate {
 public:
  // The step to take now for `wanted`: a rebuild needs a live carrier (`live`, read without
  // peer proof; none with it) and 15 s since the last rebuild, and without peer proof 2 s
  // since the last rebind; a rebind needs 5 s since the last one. The step taken is
  // stamped; a refused one changes nothing.
  recoveryStep decide(recoveryStep wanted, bool peerSucceeded, std::optional<std::size_t> live, time::MonoTime now);

  time::MonoTime lastRebind() const { return _lastRebind; }
  time::MonoTime lastRebuild() const { return _lastRebuild; }

 private:
  time::MonoTime _lastRebind{};
  time::MonoTime _lastRebuild{};
};

}  // namespace korvel::core::pools
