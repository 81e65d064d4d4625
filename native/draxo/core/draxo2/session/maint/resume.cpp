#include <algorithm>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/rtx_queue.h"

// Moving a stream off a carrier: to the best other carrier when that one is alive and
// clearly fresher, else nowhere while the old carrier still lives. The peer learns the new
// generation from an fResume on the new carrier.

namespace korvel::core::draxo2 {

namespace {

// The fResume body: stream id, new generation, next send sequence, next expected sequence.
std::array<std::uint8_t, 16> resumeBody(const stream& st) {
  std::array<std::uint8_t, 16> body{};
  crypto::storeBe32(body.data(), st.id);
  crypto::storeBe32(body.data() + 4, st.gen);
  crypto::storeBe32(body.data() + 8, st.nextSeq);
  crypto::storeBe32(body.data() + 12, st.recvNext);
  return body;
}

bool live(const carrierRef& c) { return c && !c->dead && !c->draining && !c->held(); }

}  // namespace

void Session::resume(const streamRef& st, time::MonoTime now, const carrierRef& old) {
  carrierRef c = pick(now, MaxChunk, old, false);
  if (c == old) c = nullptr;
  if (c && live(old)) {
    // Moving to a carrier that is itself silent, or barely fresher than the old one, only
    // shuffles data between two bad paths.
    const time::Duration cGap = now - c->lastRecvAt();
    const time::Duration fresher = c->lastRecvAt() - old->lastRecvAt();
    if (cGap > silenceLimit(c->minrtt) || fresher < silenceLimit(old->minrtt) / 2) c = nullptr;
  }
  if (!c && live(old)) return;

  st->gen += 1;
  st->stats.resumes += 1;
  sessionStats::add(stats.resumes);
  setPinned(st, c);
  for (const chunkRef& ch : st->unacked) {
    if (!ch || !ch->inflight || !ch->car || ch->car == c) continue;
    const carrierRef car = ch->car;
    ch->unset();
    takeInflight(*car, static_cast<std::int64_t>(ch->size()));
    if (old && car == old) old->timeouts += 1;
    queueRetransmit(st->rtxq, ch);
  }
  if (st->finSent && !st->finAcked) st->finSent = false;
  if (c) {
    const auto body = resumeBody(*st);
    queueSmall(c, frameType::fResume, body);
  }
  sendSet.add(st);
}

}  // namespace korvel::core::draxo2
