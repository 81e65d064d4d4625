#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/rtx_queue.h"

// Retransmission time-outs of one stream's chunks in flight. A chunk on a carrier other
// than the stream's home gets more time while that carrier answers; a chunk on the live
// home waits long (loss there is normally found earlier by the acknowledgement pattern).

namespace korvel::core::draxo2 {

namespace {

using std::chrono::milliseconds;

// The least time since its write before a chunk on the stream's live home is re-sent.
constexpr time::Duration homeTimeoutFloor = milliseconds(500);

}  // namespace

void Session::expire(const streamRef& st, time::MonoTime now) {
  for (const chunkRef& c : st->unacked) {
    if (!c || !c->inflight || !c->car) continue;
    const carrierRef car = c->car;
    const std::int64_t wroteNs = c->wrote.load();
    const bool written = wroteNs != 0;
    const time::MonoTime writeAt = written ? monoAt(wroteNs) : c->sentAt;
    const std::int64_t size = static_cast<std::int64_t>(c->size());
    const Health h = car->state(now, cfg.ProbeInterval);

    // 1. Still in the queue of a carrier that works: the writer has not got to it yet.
    if (!written && !car->dead && !car->draining && h < Health::Stalled) continue;

    // 2. Early re-send from a risky path for a non-bulk stream, without counting a time-out.
    if (written && !st->bulk.load() && car != st->pinned && car->risky(now, cfg.ProbeInterval) &&
        now - writeAt > car->srtt + 2 * car->rttvar) {
      c->unset();
      takeInflight(*car, size);
      queueRetransmit(st->rtxq, c);
      continue;
    }

    // 3. Not timed out yet.
    if ((written && now < writeAt + c->rto) || now < c->deadline) continue;

    // 4. Timed out away from the home (or on a dead carrier).
    if (car != st->pinned || car->dead) {
      if (!car->dead && !car->draining && h == Health::Healthy && now - writeAt < 4 * car->rto()) {
        c->deadline = now + car->rto() / 2;  // the carrier is answering: give it time
        continue;
      }
      c->unset();
      car->onTimeout(now, size);
      queueRetransmit(st->rtxq, c);
      continue;
    }

    // 5. Timed out on the live home.
    if (written && now - writeAt >= std::max(4 * car->rto(), homeTimeoutFloor)) {
      c->unset();
      takeInflight(*car, size);
      queueRetransmit(st->rtxq, c);
      st->stats.lost += 1;
    }
  }
}

}  // namespace korvel::core::draxo2
