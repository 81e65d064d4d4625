// The reserved carrier: while interactive traffic is live on a session of four or more
// regular carriers, one carrier without bulk homes stays free for it. Once the path has
// shown that bulk and interactive traffic share it without queueing (a clear episode),
// that carrier becomes the light carrier, which bulk data may use up to a small cap.
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr int minCarriersToReserve = 4;
constexpr time::Duration bulkPause = 250ms;        // bulk activity ends after this without bulk data
constexpr time::Duration bulkProof = 1500ms;       // bulk must have run this long for a clear episode
constexpr time::Duration queueDelayFresh = 2s;     // a queue delay older than this is not a measurement

}  // namespace

void Session::reserve(time::MonoTime now) {
  reserved = nullptr;
  light = nullptr;
  const auto fit = [&](const carrierRef& c) { return c && !c->dead && !c->standby && !unusable(c, now); };
  if (paced(now) && regularLocked() >= minCarriersToReserve) {
    if (clearEpisode) {
      if (fit(keep)) light = keep;
    } else if (fit(keep) && keep->homes == 0) {
      reserved = keep;
    } else {
      carrierRef best;
      time::Duration bestScore{};
      for (const auto& c : carriers) {
        if (c->standby || c->homes != 0 || unusable(c, now)) continue;
        const time::Duration sc = c->score(now, cfg.ProbeInterval);
        if (!best || sc < bestScore) {
          best = c;
          bestScore = sc;
        }
      }
      if (best != keep) clearSince = time::MonoTime{};
      reserved = best;
      keep = best;
    }
  }
  watchPath(now);
}

void Session::watchPath(time::MonoTime now) {
  const time::MonoTime never{};
  const std::int64_t at = bulkAt.load(std::memory_order_relaxed);
  if (at == 0 || now - monoAt(at) >= bulkPause) {
    bulkSince = never;
    clearEpisode = false;
  } else if (bulkSince == never) {
    bulkSince = now;
  }

  const bool fresh = reserved && reserved->qdelayAt != never && now - reserved->qdelayAt < queueDelayFresh;
  if (!fresh || reserved->qdelay >= spillQueueMax) {
    clearSince = never;
  } else if (clearSince == never) {
    clearSince = now;
  }

  if (!clearEpisode && provedClear(now)) clearEpisode = true;
}

bool Session::provedClear(time::MonoTime now) {
  const time::MonoTime never{};
  return reserved && bulkSince != never && clearSince != never && now - bulkSince >= bulkProof &&
         now - clearSince >= pathProof;
}

}  // namespace korvel::core::draxo2
