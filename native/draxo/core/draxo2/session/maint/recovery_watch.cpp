#include <string>

#include "lib/runtime/runtime.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/probe_schedule.h"
#include "native/draxo/core/draxo2/session/maint/recovery_steps.h"

// The blackout watch over standby carriers: when every regular carrier has gone silent,
// when a held standby carrier starts carrying traffic, and when it goes back to holding.
// Everything here runs with the session mutex held, except Fire, which takes it.

namespace korvel::core::draxo2 {

namespace {

using std::chrono::seconds;

// How long a regular carrier must have been heard again, and how long a standby must
// have been active, before that standby goes back to holding.
constexpr time::Duration holdAfterBack = seconds(2);
constexpr time::Duration minActive = seconds(2);

// Owes an answer and has heard nothing for longer than its silence limit.
bool silent(const carrier& c, time::MonoTime now) {
  return c.owes() && now - c.lastRecvAt() > silenceLimit(c.minrtt);
}

bool fresh(const carrier& c, time::MonoTime now) { return now - c.lastRecvAt() < silenceLimit(c.minrtt); }

}  // namespace

void syncRecovering(Session& s) {
  bool on = s.allSilent;
  for (const carrierRef& c : s.carriers) {
    if (on) break;
    on = c->standby && c->active;
  }
  s.recovering.store(on);
}

void startCallback(Session& s, const std::function<void()>& fn) {
  if (fn) s.rt.post(fn);
}

void clearParkSilent(Session& s) {
  s.parkSilent = false;
  s.parkSilentA.store(false);
  startCallback(s, s.onParkBack);
}

void Session::heard(const carrierRef& c, time::MonoTime now) {
  if (c->dead) return;
  if (c->held() && allSilent) activate(c, now, "fired");
  if (!c->standby) {
    // The first sign of life of the regular path since each standby's activation.
    for (const carrierRef& o : carriers) {
      if (o->standby && o->active && o->regularBackAt <= o->activeSince) o->regularBackAt = now;
    }
  }
  if (allSilent) {
    allSilent = false;
    startCallback(*this, onBack);
  }
  if (parkSilent && !c->standby) clearParkSilent(*this);
  syncRecovering(*this);
}

void Session::activate(const carrierRef& c, time::MonoTime now, std::string_view why) {
  c->active = true;
  c->activeSince = now;
  c->regularBackAt = time::MonoTime{};
  if (c->minrtt > time::Duration::zero()) {
    c->srtt = c->minrtt * 5 / 4;
    c->rttvar = c->minrtt / 4;
  }
  c->lastRecv.store(nanosAt(now));  // it counts as fresh from now
  if (c->wasStalled) c->recovered(now);
  sessionStats::add(stats.standbyActivations);
  syncRecovering(*this);
  publishRanking(now);
  logf("draxo2: standby carrier " + std::to_string(c->id) + " active (" + std::string(why) + ")");
}

void Session::hold(const carrierRef& c, time::MonoTime now) {
  c->active = false;
  evacuate(c, now);
  const int dropped = c->dropQueued();
  c->probeOutstanding = false;
  logf("draxo2: standby carrier " + std::to_string(c->id) + " back to holding (" + std::to_string(dropped) +
       " queued frames dropped)");
}

void Session::watchRecovery(time::MonoTime now) {
  if (parkWatch) {
    watchParked(now);
    return;
  }
  std::vector<carrierRef> standbys;
  int regular = 0;
  int silentCount = 0;
  for (const carrierRef& c : carriers) {
    if (c->dead) continue;
    if (c->standby) {
      standbys.push_back(c);
      continue;
    }
    if (c->draining) continue;
    ++regular;
    if (silent(*c, now)) ++silentCount;
  }
  if (standbys.empty()) {
    if (allSilent) {
      allSilent = false;
      syncRecovering(*this);
    }
    return;
  }
  if (regular > 0 && silentCount == regular && !allSilent) {
    bool freshStandby = false;
    for (const carrierRef& c : standbys) freshStandby = freshStandby || (c->active && fresh(*c, now));
    if (!freshStandby) {
      allSilent = true;
      sessionStats::add(stats.blackouts);
      syncRecovering(*this);
      logf("draxo2: every regular carrier silent");
      startCallback(*this, onAllSilent);
    }
  }
  if (allSilent) return;  // the standbys carry the traffic through a blackout

  bool regularOK = false;
  for (const carrierRef& c : carriers) {
    if (c->standby || c->dead || c->draining || c->wasStalled) continue;
    if (c->state(now, cfg.ProbeInterval) == Health::Healthy) {
      regularOK = true;
      break;
    }
  }
  bool heldAny = false;
  for (const carrierRef& c : standbys) {
    if (!c->active) continue;
    if (now - c->activeSince >= minActive && regularOK && c->regularBackAt > c->activeSince &&
        now - c->regularBackAt >= holdAfterBack) {
      hold(c, now);
      heldAny = true;
    }
  }
  if (heldAny) {
    syncRecovering(*this);
    publishRanking(now);
  }
}

int Session::Fire() {
  int fired = 0;
  {
    std::lock_guard lock(mu);
    const time::MonoTime t = now();
    const std::vector<carrierRef> list = carriers;
    for (const carrierRef& c : list) {
      if (!c->held() || c->dead || c->draining) continue;
      activate(c, t, "fire");
      sendProbe(*this, c, t);  // starts owing from now when it owed nothing yet
      c->lastUse = t;
      ++fired;
    }
    if (fired > 0) sessionStats::add(stats.standbyFires);
  }
  wake();
  return fired;
}

}  // namespace korvel::core::draxo2
