#include "native/draxo/tunnel/egress/egress_tracker.h"

namespace korvel::core::tunnel {

bool EgressTracker::refuse(bool v6) {
  const auto now = _clock.wallNow();
  std::lock_guard lock(_mutex);
  Family& f = _families[v6 ? 1 : 0];
  if (!f.down) return false;
  if (now - f.lastProbe < kProbeInterval) {
    ++_refused;
    return true;
  }
  f.lastProbe = now;
  return false;
}

void EgressTracker::reportSuccess(bool v6) {
  const auto now = _clock.wallNow();
  std::lock_guard lock(_mutex);
  Family& f = _families[v6 ? 1 : 0];
  f.failures = 0;
  f.down = false;
  f.lastSuccess = now;
}

void EgressTracker::reportFailure(bool v6) {
  const auto now = _clock.wallNow();
  std::lock_guard lock(_mutex);
  Family& f = _families[v6 ? 1 : 0];
  if (++f.failures >= kDownAfterFailures && !f.down) {
    f.down = true;
    // The failure that turned the verdict counts as the latest probe.
    f.lastProbe = now;
  }
}

bool EgressTracker::down(bool v6) const {
  std::lock_guard lock(_mutex);
  return _families[v6 ? 1 : 0].down;
}

std::uint64_t EgressTracker::refusedFlows() const {
  std::lock_guard lock(_mutex);
  return _refused;
}

std::string EgressTracker::describe() const {
  std::lock_guard lock(_mutex);
  return std::string("v4=") + (_families[0].down ? "down" : "up") + " v6=" + (_families[1].down ? "down" : "up") +
         " refused=" + std::to_string(_refused);
}

}  // namespace korvel::core::tunnel
