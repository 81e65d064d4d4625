/*
 * Turns timestamped outcomes into a verdict per IP family on whether new flows may leave.
 * observe() keeps the history under the mutex and copies each change of the down flag to an
 * atomic. refuse() reads that atomic first and locks only for a down family.
 */
#include "native/draxo/tunnel/egress/egress_tracker.h"

#include <algorithm>

namespace korvel::core::tunnel {
namespace {

constexpr time::MonoTime kNever{};

}  // namespace

void EgressTracker::observe(bool v6, bool ok) {
  const time::MonoTime now = _clock.now();
  const std::size_t f = index(v6);
  const std::size_t o = 1 - f;
  std::lock_guard lock(_mu);
  if (ok) {
    _good[f] = now;
    _fail[f].clear();
    if (_down[f]) {
      _down[f] = false;
      _verdict[f].store(false);
    }
    return;
  }
  auto& failures = _fail[f];
  std::erase_if(failures, [now](time::MonoTime t) { return now - t >= kEgressWindow; });
  failures.push_back(now);
  // Only the latest few can decide; older ones would leave the window first.
  if (failures.size() > static_cast<std::size_t>(kDownAfterFailures)) failures.erase(failures.begin());
  const bool thisQuiet = _good[f] == kNever || now - _good[f] >= kEgressWindow;
  const bool otherWorks = _good[o] != kNever && now - _good[o] < kEgressWindow;
  // With IPv4 last working at 0 s and IPv6 never, IPv6 failures at 10, 20 and 30 s take it down;
  // had the third come at 60 s, IPv4's success would be too old.
  if (!_down[f] && !_down[o] && static_cast<int>(failures.size()) >= kDownAfterFailures && thisQuiet && otherWorks) {
    _down[f] = true;
    // Counting from here makes the first probe wait a full interval.
    _lastProbe[f] = now;
    _verdict[f].store(true);
  }
}

bool EgressTracker::refuse(bool v6) {
  const std::size_t f = index(v6);
  if (!_verdict[f].load()) return false;
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  // A success may have brought the family back before the lock was taken.
  if (!_down[f]) return false;
  if (now - _lastProbe[f] < kProbeInterval) {
    _refused.fetch_add(1);
    return true;
  }
  _lastProbe[f] = now;
  return false;
}

std::string EgressTracker::describe() const {
  return std::string("v4=") + (down(false) ? "down" : "up") + " v6=" + (down(true) ? "down" : "up") +
         " refused=" + std::to_string(refusedFlows());
}

}  // namespace korvel::core::tunnel
