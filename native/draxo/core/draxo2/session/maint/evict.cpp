#include <mutex>
#include <shared_mutex>

#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/wire/code.h"

// Making room at the flow limit: one victim, the most finished and then the longest idle
// flow. An idle association goes before a fully open stream.

namespace korvel::core::draxo2 {

namespace {

struct streamCandidate {
  streamRef st;
  std::size_t cls = evictReasons;
  time::Duration idle{};
};

}  // namespace

evictChoice Session::evictLocked(time::MonoTime now) {
  streamCandidate best;
  for (const auto& [id, st] : streams) {
    if (st->ctrl || st->removed) continue;
    bool appClosed, eof, closeWrite, opening;
    {
      std::lock_guard lock(st->mu);
      appClosed = st->appClosed;
      eof = st->eof;
      closeWrite = st->closedWrite;
      opening = st->opening;
    }
    if (opening) continue;
    std::size_t cls;
    time::Duration need;
    // Nothing unacknowledged: no chunk, and no end mark still waiting for its acknowledgement.
    const bool settled = st->unacked.empty() && (!st->finQueued || st->finAcked);
    if (appClosed && (eof || st->finRecv) && settled) {
      cls = evictDone;
      need = time::Duration::zero();
    } else if (appClosed || eof || st->finRecv || closeWrite || st->finQueued) {
      cls = evictHalfClosed;
      need = cfg.EvictIdle;
    } else {
      cls = evictOpenIdle;
      need = cfg.EvictOpenIdle;
    }
    const time::Duration idle = st->idleFor(now);
    if (idle < need) continue;
    if (!best.st || cls < best.cls || (cls == best.cls && idle > best.idle)) best = {st, cls, idle};
  }

  std::unique_lock lock(amu);
  if (!best.st || best.cls == evictOpenIdle) {
    assocRef victim;
    time::Duration longest{};
    const std::int64_t nowNs = nanosAt(now);
    for (const auto& [id, a] : assocs) {
      if (a->removed) continue;
      {
        std::lock_guard alock(a->mu);
        if (a->opening) continue;
      }
      const time::Duration idle(nowNs - a->lastActivity.load());
      if (idle < cfg.EvictIdle) continue;
      if (!victim || idle > longest) {
        victim = a;
        longest = idle;
      }
    }
    if (victim) {
      victim->removed = true;
      assocs.erase(victim->id);
      sessionStats::add(stats.evicted);
      sessionStats::add(stats.evictedBy[evictUDPIdle]);
      return {victim->id, [victim] { victim->fail(draxo::IdleTimeout.err()); }, true};
    }
  }
  if (!best.st) return {};
  best.st->resetSent = true;
  removeStream(best.st, 0, false);
  sessionStats::add(stats.evicted);
  sessionStats::add(stats.evictedBy[best.cls]);
  const streamRef st = best.st;
  return {st->id, [st] { st->fail(draxo::IdleTimeout.err()); }, true};
}

}  // namespace korvel::core::draxo2
