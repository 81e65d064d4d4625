// Which carrier a stream's next chunk, retransmission or end mark goes to: the best
// carrier by score for interactive streams, a stripe for bulk data when striping is on,
// the home carrier for pinned bulk streams with a spill when it is full, and the pacing
// state that keeps bulk data off the paths while interactive traffic is live.
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

// Fit for new traffic at all: alive, not draining, not a held standby.
bool open(const carrier& c) { return !c.dead && !c.draining && !c.held(); }

}  // namespace

bool Session::paced(time::MonoTime now) {
  if (cfg.NoPacing) return false;
  if (answerWaits) return true;
  const std::int64_t at = interactiveAt.load(std::memory_order_relaxed);
  return at != 0 && now - monoAt(at) < 1s;
}

bool Session::pathClear(time::MonoTime now) { return !paced(now); }

carrierRef Session::pick(time::MonoTime now, std::int64_t n, const carrierRef& excluded, bool needRoom) {
  carrierRef best;
  time::Duration bestScore{};
  for (const auto& c : carriers) {
    if (c == excluded || !open(*c)) continue;
    if (c->state(now, cfg.ProbeInterval) > Health::Suspect) continue;
    if (needRoom && !c->queueRoom(n)) continue;
    const time::Duration sc = c->score(now, cfg.ProbeInterval);
    if (!best || sc < bestScore) {
      best = c;
      bestScore = sc;
    }
  }
  if (best) return best;
  // The excluded carrier is the last resort.
  if (excluded && open(*excluded) && excluded->state(now, cfg.ProbeInterval) < Health::Stalled &&
      (!needRoom || excluded->queueRoom(n))) {
    return excluded;
  }
  return nullptr;
}

carrierRef Session::pickBulk(time::MonoTime now, std::int64_t n, const carrierRef& excluded) {
  const auto stripeRoom = [n](carrier& c) { return n + c.queued() <= c.queueLimit() * 3 / 4; };
  carrierRef best;
  time::Duration bestScore{};
  for (const auto& c : carriers) {
    if (c == excluded || unusable(c, now)) continue;
    if (c->inflight > 0 && n + c->inflight > c->bulkCap()) continue;
    if (!stripeRoom(*c)) continue;
    const time::Duration sc = c->score(now, cfg.ProbeInterval);
    if (!best || sc < bestScore) {
      best = c;
      bestScore = sc;
    }
  }
  if (best) return best;
  if (excluded && !unusable(excluded, now) && stripeRoom(*excluded)) return excluded;
  return nullptr;
}

carrierRef Session::carrierFor(const streamRef& st, time::MonoTime now, std::int64_t n, const carrierRef& excluded) {
  const carrierRef home = st->pinned;
  if (!home) {
    if (!st->bulk.load(std::memory_order_relaxed) || !cfg.StripeBulk) return pick(now, n, excluded, true);
    carrierRef c = pickBulk(now, n, excluded);
    return c && reorderOK(st, c, now) ? c : nullptr;
  }
  if (unusable(home, now)) return nullptr;

  // While interactive traffic is live the home may hold no more than its pacing allowance.
  const bool isPaced = paced(now);
  if (isPaced && home->inflight > 0) {
    if (home->pace == 0) home->pace = home->paceCap();
    if (n + home->inflight > home->pace) return nullptr;
  }
  if (home->inflight > 0) {
    if (n + home->inflight <= home->bulkCap() && home->queueRoom(n)) return home;
  } else if (home->queueRoom(n)) {
    return home;
  }

  // The home is full: spill only while the path is clear of interactive traffic.
  if (isPaced) return nullptr;
  carrierRef c = spillTarget(now, home, n);
  if (!c || !reorderOK(st, c, now)) return nullptr;
  st->stats.spilled += 1;
  sessionStats::add(stats.spilled);
  return c;
}

}  // namespace korvel::core::draxo2
