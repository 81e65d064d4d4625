// Sending one chunk on a carrier: the chunk's transmission state and retransmission
// deadline, the carrier's in-flight accounting, and a hedge copy of a small early chunk on
// a second carrier when the first path looks risky.
#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

// The feature both sides must offer before chunks and datagrams are sent twice.
constexpr std::string_view dupFeature = "dgram-dup";
// Backed-off time-outs grow by 3/2 per earlier transmission, at most this many times.
constexpr int maxBackoffs = 4;

}  // namespace

bool Session::worthCopy(const carrierRef& c, time::MonoTime now) {
  if (c->risky(now, cfg.ProbeInterval)) return true;
  const std::int64_t at = bulkAt.load(std::memory_order_relaxed);
  return at != 0 && now - monoAt(at) < 1s;
}

void Session::transmit(const streamRef& st, const chunkRef& ch, const carrierRef& car, time::MonoTime now) {
  const auto size = static_cast<std::int64_t>(ch->size());
  const bool isBulk = st->bulk.load(std::memory_order_relaxed);
  ch->car = car;
  ch->sentAt = now;
  ch->inflight = true;

  if (st->ctrl || st->sentBytes <= interactiveBytes) {
    interactiveAt.store(nanosAt(now), std::memory_order_relaxed);
  } else if (isBulk) {
    bulkAt.store(nanosAt(now), std::memory_order_relaxed);
  }

  time::Duration rto = std::max({car->rto(), car->srtt + 4 * car->rttvar, rtxFloor});
  for (int i = 0; i < std::min(ch->rtx, maxBackoffs); ++i) rto = rto * 3 / 2;
  ch->deadline = now + rto;
  ch->rto = rto;
  ch->wrote.store(0, std::memory_order_relaxed);
  ch->on.store(car.get(), std::memory_order_release);

  car->startOwing(now);
  car->inflight += size;
  car->lastUse = now;
  sessionStats::add(stats.bytesOut, static_cast<std::uint64_t>(size + frameOverhead));

  outFrame f;
  f.t = frameType::fChunk;
  f.a = st->id;
  f.b = ch->seq;
  f.c = st->gen;
  f.data = ch->data;
  f.ch = ch;
  f.prio = !isBulk || ch->rtx > 0;

  // A hedge copy: only a small chunk of a young, unpinned stream on its first transmission.
  const bool hedgeable = cfg.Duplicate && ch->rtx == 0 && !st->pinned && size <= hedgeChunk &&
                         (st->ctrl || st->sentBytes <= PromoteBytes) && lim.has(dupFeature);
  car->enqueue(f);
  if (!hedgeable) return;
  const bool wanted = worthCopy(car, now) || (st->ctrl && cfg.HedgeControl);
  if (!wanted || !dupAllowed(size + frameOverhead)) return;
  carrierRef second = pick(now, size, car, true);
  if (!second || second == car) return;
  sessionStats::add(stats.dupBytes, static_cast<std::uint64_t>(size + frameOverhead));
  sessionStats::add(stats.hedgedChunks);
  second->lastUse = now;
  ch->hedged = true;
  f.hedge = true;
  second->enqueue(std::move(f));
}

}  // namespace korvel::core::draxo2
