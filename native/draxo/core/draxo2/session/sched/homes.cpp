// Home carriers of bulk streams: which carrier a stream that has become bulk is pinned to,
// keeping each carrier's count of homed streams right, and where a chunk of a full home
// may spill to.
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

// A path this much slower than the best takes a home only when it already carries one.
constexpr time::Duration farPathSlack = 50ms;
// Rates within this factor of each other count as equal when choosing a home.
constexpr double rateFactor = 1.2;
// A spill target may be at most twice as slow as the home plus this.
constexpr time::Duration spillSlack = 20ms;

}  // namespace

void Session::setPinned(const streamRef& st, const carrierRef& c) {
  if (c == st->pinned) return;
  if (st->pinned && !st->removed) st->pinned->homes -= 1;
  st->pinned = c;
  if (c && !st->removed) c->homes += 1;
}

void Session::homeSteps(const streamRef& st, time::MonoTime now) {
  if (st->pinned && unusable(st->pinned, now) && !unackSet.has(st)) resume(st, now, st->pinned);
  if (st->ctrl || st->sentBytes < PromoteBytes) return;
  st->bulk.store(true, std::memory_order_relaxed);
  if (st->pinned || cfg.StripeBulk) return;
  if (carrierRef c = pickHome(now)) setPinned(st, c);
}

carrierRef Session::pickHome(time::MonoTime now) {
  time::Duration base{};
  for (const auto& c : carriers) {
    if (unusable(c, now) || c->minrtt <= time::Duration::zero()) continue;
    if (base == time::Duration::zero() || c->minrtt < base) base = c->minrtt;
  }

  carrierRef b;
  for (const auto& c : carriers) {
    if (unusable(c, now) || c == reserved || c == light) continue;
    if (c->homes == 0 && base > time::Duration::zero() && c->minrtt > 2 * base + farPathSlack) continue;
    if (!b) {
      b = c;
      continue;
    }
    if (c->homes != b->homes) {
      if (c->homes < b->homes) b = c;
      continue;
    }
    if (c->rateBps > rateFactor * b->rateBps) {
      b = c;
    } else if (c->rateBps >= b->rateBps / rateFactor && c->score(now, cfg.ProbeInterval) < b->score(now, cfg.ProbeInterval)) {
      b = c;
    }
  }
  if (b) return b;
  return pick(now, MaxChunk, nullptr, false);
}

carrierRef Session::spillTarget(time::MonoTime now, const carrierRef& home, std::int64_t n) {
  if (cfg.NoSpill) return nullptr;
  const time::Duration base = home->score(now, cfg.ProbeInterval);
  carrierRef best;
  time::Duration bestScore{};
  for (const auto& c : carriers) {
    if (c == home || c == reserved || c->dead || c->draining || c->held()) continue;
    if (c->state(now, cfg.ProbeInterval) != Health::Healthy) continue;
    if (c == light && c->inflight > 0 && n + c->inflight > c->lightCap()) continue;
    if (!c->queueRoom(n)) continue;
    if (c->inflight > 0 && n + c->inflight > c->bdpCap()) continue;
    const time::Duration sc = c->score(now, cfg.ProbeInterval);
    if (sc > 2 * base + spillSlack) continue;
    if (!best || sc < bestScore) {
      best = c;
      bestScore = sc;
    }
  }
  return best;
}

}  // namespace korvel::core::draxo2
