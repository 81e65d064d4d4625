#include <chrono>
#include <shared_mutex>

#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/wire/code.h"

// Housekeeping, at most every 250 ms: finished and failed streams leave the table, a stream
// the application closed whose peer never ended is reset, idle half-closed streams are
// retired, old tombs are forgotten and idle associations are closed. The resets and
// failures are returned as actions for the pump to run once it has let go of the session
// lock, because they take other locks and wake other tasks.

namespace korvel::core::draxo2 {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr time::Duration housekeepingEvery = milliseconds(250);
// How long a removed stream's tomb answers late chunks.
constexpr time::Duration tombLife = seconds(120);

struct appFlags {
  bool appClosed = false;
  bool eof = false;
  bool failed = false;
  bool opening = false;
};

appFlags readFlags(stream& st) {
  std::lock_guard lock(st.mu);
  return {st.appClosed, st.eof, static_cast<bool>(st.err), st.opening};
}

}  // namespace

std::vector<deferredAction> Session::housekeeping(time::MonoTime now) {
  std::vector<deferredAction> actions;
  if (lastMaint != time::MonoTime{} && now - lastMaint < housekeepingEvery) return actions;
  lastMaint = now;
  creditScan(now);

  std::vector<streamRef> list;
  list.reserve(streams.size());
  for (const auto& [id, st] : streams) {
    if (!st->ctrl) list.push_back(st);
  }
  const sessionRef self = shared_from_this();
  for (const streamRef& st : list) {
    const appFlags f = readFlags(*st);
    if (f.failed) {
      removeStream(st, st->recvNext, false);
    } else if (st->finAcked && f.eof) {
      removeStream(st, st->recvNext, true);
    } else if (f.appClosed && st->finAcked && !f.eof && !st->resetSent) {
      // Our side is done and acknowledged; the peer never ended its side.
      st->resetSent = true;
      actions.push_back([self, st] { self->resetStream(st, draxo::Normal, true); });
    } else if (!st->resetSent && !f.opening && retirable(st, f.appClosed, f.eof, now)) {
      st->resetSent = true;
      sessionStats::add(stats.retired);
      actions.push_back([self, st] { self->resetStream(st, draxo::IdleTimeout, true); });
    }
  }

  while (!tombOrder.empty()) {
    const auto it = tombs.find(tombOrder.front());
    if (it != tombs.end() && now - it->second.at < tombLife) break;
    if (it != tombs.end()) tombs.erase(it);
    tombOrder.pop_front();
  }

  {
    std::shared_lock lock(amu);
    const std::int64_t nowNs = nanosAt(now);
    for (const auto& [id, a] : assocs) {
      if (nowNs - a->lastActivity.load() <= lim.UDPIdle.count()) continue;
      assocRef victim = a;
      actions.push_back([self, victim] {
        victim->fail(draxo::IdleTimeout.err());
        self->resetAssoc(victim, draxo::IdleTimeout, true);
      });
    }
  }
  return actions;
}

// Whether an idle stream may be retired. A stream neither side has begun to close is kept
// for as long as it lives unless the application half-closed it; a half-closed stream then
// gets the half-closed idle time, so data still queued behind a CloseWrite is not cut off.
bool Session::retirable(const streamRef& st, bool appClosed, bool eofReceived, time::MonoTime now) {
  const time::Duration idle = st->idleFor(now);
  if (st->finQueued && !st->finAcked) {
    return now - st->finQAt > cfg.FinTimeout && idle > cfg.FinTimeout;
  }
  if (!appClosed && !eofReceived && !st->finRecv && !st->finQueued) {
    std::lock_guard lock(st->mu);
    if (!st->closedWrite) return false;
  }
  return idle > cfg.HalfClosedIdle;
}

}  // namespace korvel::core::draxo2
