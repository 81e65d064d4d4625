#include "native/draxo/core/session/session_health.h"

#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

bool isSet(time::MonoTime t) { return t != time::MonoTime{}; }

// Time since `t`, or 0 when `t` was never set.
time::Duration since(time::MonoTime now, time::MonoTime t) { return isSet(t) ? now - t : time::Duration::zero(); }

}  // namespace

SessionHealth Session::Health() const {
  std::lock_guard lock(mu);
  return healthLocked(rt.now(), rt.clock().wallNow());
}

SessionHealth Session::healthLocked(time::MonoTime now, time::WallTime wallNow) const {
  SessionHealth health;
  health.Flows = flows.size();
  if (pingToken != 0) health.PingWait = since(now, isSet(pingAt) ? pingAt : pingQueuedAt);
  // The pong's instant on the wall clock, as far back from the wall's now as it lies on
  // the monotonic one.
  if (isSet(lastPongAt)) health.LastPong = wallNow - (now - lastPongAt);
  health.RTT = rttLast;
  health.SmoothedRTT = rttSmooth;
  health.RXIdle = since(now, lastReceived);
  health.FramesReceived = framesReceived;
  health.WriteStall = since(now, writeStarted);
  health.Probes = probes;
  health.Pongs = pongs;
  return health;
}

}  // namespace korvel::core::draxo
