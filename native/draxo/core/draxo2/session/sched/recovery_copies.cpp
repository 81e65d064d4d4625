// Recovery copies: a chunk that recent acknowledgements show to be stuck on its carrier
// is not taken from that carrier; a copy races it on another one and whichever arrives
// first completes the chunk. Copies are bounded per stream, per session and per second.
#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr int copyQuietPTOs = 4;  // no second copy of a chunk within this many probe time-outs
constexpr std::int64_t oneSecondNs = 1000000000;

}  // namespace

void Session::recover(const streamRef& st, time::MonoTime now) {
  if (st->unacked.empty() || st->recoveryB >= recoveryInflight) return;
  const time::MonoTime never{};
  std::int64_t visited = 0;
  for (std::size_t i = 0; i < st->unacked.size(); ++i) {
    if (visited >= recoveryRange || st->recoveryB >= recoveryInflight) break;
    const chunkRef& ch = st->unacked[i];
    if (!ch) continue;  // selectively acknowledged
    visited += static_cast<std::int64_t>(ch->size());
    const std::int64_t wrote = ch->wrote.load(std::memory_order_acquire);
    if (!ch->inflight || !ch->car || wrote == 0) continue;
    const carrier& car = *ch->car;
    if (ch->copyAt != never && now - ch->copyAt < copyQuietPTOs * car.pto()) continue;
    const time::MonoTime wroteAt = monoAt(wrote);
    // Written before a chunk that has been acknowledged, and older than the carrier's
    // round trip plus its reordering window.
    bool late = st->rackWrote != 0 && wrote < st->rackWrote && now - wroteAt > car.srtt + car.reoWnd();
    // The head of the stream also counts as late once nothing has moved for a probe time-out.
    if (i == 0 && now - std::max(wroteAt, st->progressAt) > car.pto()) late = true;
    if (late) copyChunk(st, ch, now);
  }
}

void Session::copyChunk(const streamRef& st, const chunkRef& ch, time::MonoTime now) {
  const auto n = static_cast<std::int64_t>(ch->size());
  carrierRef target = pick(now, n, ch->car, true);
  if (!target || target == ch->car) return;
  if (!recoveryAllowed(n + frameOverhead)) return;

  ch->copyAt = now;
  ch->hedged = true;
  if (!ch->copyOf) {
    ch->copyOf = st;
    st->recoveryB += n;
  }
  sessionStats::add(stats.recoveryCopies);
  sessionStats::add(stats.recoveryBytes, static_cast<std::uint64_t>(n + frameOverhead));
  sessionStats::add(stats.bytesOut, static_cast<std::uint64_t>(n + frameOverhead));
  target->lastUse = now;

  outFrame f;
  f.t = frameType::fChunk;
  f.a = st->id;
  f.b = ch->seq;
  f.c = st->gen;
  f.data = ch->data;
  f.ch = ch;
  f.hedge = true;
  f.prio = true;
  target->enqueue(std::move(f));
}

bool Session::recoveryAllowed(std::int64_t n) {
  const auto total = static_cast<std::int64_t>(sessionStats::get(stats.bytesOut) + sessionStats::get(stats.bytesIn));
  const auto extra = static_cast<std::int64_t>(sessionStats::get(stats.dupBytes) + sessionStats::get(stats.recoveryBytes));
  if (total / extraShareDen + extraBurst < extra + n) return false;

  const std::int64_t nowNs = nowNanos();
  std::int64_t win = recWin.load(std::memory_order_acquire);
  if (nowNs - win > oneSecondNs && recWin.compare_exchange_strong(win, nowNs, std::memory_order_acq_rel)) {
    recWinBytes.store(0, std::memory_order_release);
  }
  return recWinBytes.fetch_add(n, std::memory_order_acq_rel) + n <= recoveryPerSec;
}

}  // namespace korvel::core::draxo2
