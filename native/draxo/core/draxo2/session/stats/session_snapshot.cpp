/*
 * Builds a copy of a session's figures that callers can format later without a lock. Stream and
 * carrier values are gathered under the session lock, the association count under its own lock,
 * and the running counters by relaxed atomic loads once both are released. The result is therefore
 * not one consistent cut: counters may move while the copy is being filled.
 */
#include <mutex>
#include <shared_mutex>

#include "lib/crypto/hex.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stats2.h"

namespace korvel::core::draxo2 {

draxo2::Stats Session::Stats() {
  draxo2::Stats out;
  const time::MonoTime t = now();
  {
    // The carriers' estimates and the streams' counters live under the session lock.
    std::lock_guard lock(mu);
    // Four bytes give eight hex digits: an id starting 0b ad ca fe shows as 0badcafe.
    out.Session = crypto::hexEncode(crypto::ByteView(id.data(), 4));
    for (const auto& [sid, st] : streams) {
      // Stream 0 is the control stream: it is not counted, yet its counters are added below. The
      // three sums cover just the streams still in the map, so they can fall when one is removed.
      if (sid != 0) ++out.Streams;
      out.Spurious += st->stats.spurious;
      out.DupChunks += st->stats.dups;
      out.LostChunks += st->stats.lost;
    }
    out.Carriers.reserve(carriers.size());
    for (const auto& c : carriers) out.Carriers.push_back(c->carrierStats(t));
    out.Credit = credit;
  }
  {
    // mu is already released here, so this method does not hold the two locks together.
    std::shared_lock lock(amu);
    out.Assocs = static_cast<std::int64_t>(assocs.size());
  }
  auto get = [](const sessionStats::counter& c) { return sessionStats::get(c); };
  out.SendHeld = sendHeld.load(std::memory_order_relaxed);
  out.RecvHeld = recvHeld.load(std::memory_order_relaxed);
  out.Budget = lim.ConnectionWindow;
  out.Retransmits = get(stats.retransmits);
  out.RecoveryCopies = get(stats.recoveryCopies);
  out.CreditProbes = get(stats.creditProbes);
  out.CreditViolations = get(stats.creditViolations);
  out.Resumes = get(stats.resumes);
  out.DupDatagrams = get(stats.dupDatagrams);
  out.DupDropped = get(stats.dupDropped);
  out.DupSkipped = get(stats.dupSkipped);
  out.HedgedChunks = get(stats.hedgedChunks);
  out.HedgedPct = hedgedPercent(get(stats.dupBytes), get(stats.bytesOut), get(stats.bytesIn));
  out.Joins = get(stats.carrierJoins);
  out.Losses = get(stats.carrierLosses);
  out.Opens = get(stats.opens);
  out.OpenErrors = get(stats.openErrors);
  out.Blackouts = get(stats.blackouts);
  out.StandbyFires = get(stats.standbyFires);
  out.StandbyOn = get(stats.standbyActivations);
  out.MaxFlows = lim.MaxFlows;
  out.Evicted = get(stats.evicted);
  out.EvictedDone = get(stats.evictedBy[evictDone]);
  out.EvictedHalfClosed = get(stats.evictedBy[evictHalfClosed]);
  out.EvictedUDPIdle = get(stats.evictedBy[evictUDPIdle]);
  out.EvictedOpenIdle = get(stats.evictedBy[evictOpenIdle]);
  out.Retired = get(stats.retired);
  out.LimitRefused = get(stats.limitRefused);
  out.ParkedSilences = get(stats.parkedSilences);
  return out;
}

}  // namespace korvel::core::draxo2
