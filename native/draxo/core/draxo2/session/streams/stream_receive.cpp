/*
 * Takes in chunks and the end mark, puts them in order and passes them to the reader. A chunk is
 * checked for generation, duplicates and limits before it is charged; then it is delivered with
 * any successors already waiting, or kept in `ooo`. Charges made on admission are released by the
 * reader, or here when the data is dropped. The end of stream is announced once the mark is known
 * and everything before it has arrived.
 */
#include <algorithm>

#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/credit.h"
#include "native/draxo/core/draxo2/session/stream2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

namespace {

std::int64_t chunkLimit(const Session& s) { return std::clamp<std::int64_t>(s.lim.MaxChunk, 1, MaxChunk); }

}  // namespace

void stream::watchAck() {
  // A removed stream must not get back into the watch list, which would hold a reference to it.
  if (!removed) s->ackWatch.add(shared_from_this());
}

void stream::needAck() {
  ackPending = true;
  watchAck();
}

void stream::hold(std::int64_t delta) {
  Session& ses = *s;
  readyHeld.fetch_add(delta, std::memory_order_acq_rel);
  ses.recvHeld.fetch_add(delta, std::memory_order_acq_rel);
  if (!ctrl) {
    ses.heldData.fetch_add(delta, std::memory_order_acq_rel);
    if (delta < 0) ses.relSinceSAdv.fetch_add(-delta, std::memory_order_acq_rel);
  }
  // Readers release without the session mutex: whoever changed the count last brings
  // `holding` (and the session's holders) in line with it.
  for (;;) {
    // The exchange succeeds for one thread per change, so `holders` moves by one each time
    // `holding` flips. The loop then checks again, because another thread may have changed the
    // count between the load and the exchange.
    const bool want = readyHeld.load(std::memory_order_acquire) > 0;
    bool cur = holding.load(std::memory_order_acquire);
    if (cur == want) break;
    if (holding.compare_exchange_strong(cur, want, std::memory_order_acq_rel)) {
      ses.holders.fetch_add(want ? 1 : -1, std::memory_order_acq_rel);
    }
  }
}

// Returns true if the chunk was kept, false if it was ignored or dropped. `lastDataAt` is set even
// for a duplicate, and that is what reopenDue() uses to stop its repeats.
bool stream::onChunk(std::uint32_t seq, std::uint32_t chunkGen, draxo::PayloadBuffer data, time::MonoTime now) {
  Session& ses = *s;
  lastDataAt = now;
  ackShots = 0;
  watchAck();
  if (chunkGen < recvGen) return false;
  // A duplicate suggests that the peer missed an acknowledgement, so another one is sent.
  if (seq < recvNext || ooo.count(seq) > 0 || (finRecv && seq >= finalSeq)) {
    ++stats.dups;
    needAck();
    return false;
  }

  const auto len = static_cast<std::int64_t>(data.size());
  const auto ulen = static_cast<std::uint64_t>(len);
  const bool inOrder = seq == recvNext;
  // The in-order chunk passes even when `ooo` is full, since it is the one that lets the waiting
  // chunks drain.
  if (!inOrder && ooo.size() >= maxOutOfOrder) {
    sessionStats::add(ses.stats.overWindow);
    needAck();
    return false;
  }
  if (ses.credit) {
    // Order is tested before subtracting, because these counts are unsigned and a negative room
    // would wrap to a huge one.
    const bool streamOK = edge >= rcvd && edge - rcvd >= ulen;
    const bool finalOK = !peerFinalKnown || (peerFinal >= rcvd && peerFinal - rcvd >= ulen);
    const bool sessionOK = ctrl || (ses.sEdgeAdv >= ses.sRcvd && ses.sEdgeAdv - ses.sRcvd >= ulen);
    if (!streamOK || !finalOK || !sessionOK) {
      sessionStats::add(ses.stats.overWindow);
      sessionStats::add(ses.stats.creditViolations);
      needAck();
      return false;
    }
    const std::uint64_t before = granted();
    rcvd += ulen;
    if (!ctrl) {
      // Received bytes past the initial credit use up the grant: with initial 100, edge 300 and
      // rcvd going from 90 to 140, granted() falls from 200 to 160 and the session total by 40.
      ses.grantedOut = ses.grantedOut - std::min(ses.grantedOut, before) + granted();
      ses.sRcvd += ulen;
    }
  } else {
    const std::int64_t maxChunk = chunkLimit(ses);
    bool drop = false;
    if (!ctrl) {
      // An in-order chunk is not held to the stream window and gets one more maxChunk of session
      // room, so a full buffer cannot block the chunk that fills the gap.
      drop = (!inOrder && len + readyHeld.load() > ses.lim.StreamWindow + maxChunk) ||
             len + ses.recvHeld.load() > ses.lim.ConnectionWindow + 4 * maxChunk + (inOrder ? maxChunk : 0);
    } else {
      // The control stream is not held to the window, but a peer that ignores the window
      // advertised for it must not grow this side's memory without end.
      drop = len + readyHeld.load() > 2 * ses.lim.StreamWindow + 4 * maxChunk;
    }
    if (drop) {
      sessionStats::add(ses.stats.overWindow);
      needAck();
      return false;
    }
  }

  // A stream that starts receiving counts among the active receivers at once, not only
  // from the next credit scan on: its neighbours' fair share of the budget, and so the
  // credit they are granted meanwhile, must already make room for it.
  if (!ctrl && !countedActive) {
    countedActive = true;
    ses.activeRecv.fetch_add(1, std::memory_order_acq_rel);
  }

  if (inOrder) {
    touch();
    // Charged before delivery, since a reader may release the bytes as soon as they are visible.
    // The chunks taken from `ooo` were charged when they arrived, so just the new length is added.
    hold(len);
    std::vector<draxo::PayloadBuffer> batch;
    batch.push_back(std::move(data));
    ++recvNext;
    // With recvNext at 6 after chunk 5, held chunks 6, 7 and 9 add two to the batch; recvNext
    // stops at 8 and 9 stays.
    for (auto it = ooo.begin(); it != ooo.end() && it->first == recvNext; it = ooo.erase(it)) {
      oooB -= static_cast<std::int64_t>(it->second.size());
      batch.push_back(std::move(it->second));
      ++recvNext;
    }
    deliver(std::move(batch));
    checkEOF();
    needAck();
    return true;
  }
  if (seq - recvNext <= maxAhead) {
    touch();
    ooo.emplace(seq, std::move(data));
    oooB += len;
    hold(len);
    needAck();
    return true;
  }
  // Too far ahead: dropped, and the credit it was admitted under given back.
  if (ses.credit) {
    // Undoes the charge above in the same way, reading granted() before rcvd goes back.
    const std::uint64_t before = granted();
    rcvd -= ulen;
    if (!ctrl) {
      ses.grantedOut = ses.grantedOut - std::min(ses.grantedOut, before) + granted();
      ses.sRcvd -= ulen;
    }
  }
  return false;
}

void stream::deliver(std::vector<draxo::PayloadBuffer> batch) {
  std::int64_t n = 0;
  for (const auto& b : batch) n += static_cast<std::int64_t>(b.size());
  {
    std::lock_guard lock(mu);
    if (!appClosed && !err) {
      // Set as the queue turns from empty to filled; grant() measures from here how long the
      // reader has left data waiting.
      if (readyB == 0) readyFrom = s->now();
      for (auto& b : batch) {
        if (!b.empty()) ready.push_back(std::move(b));
      }
      readyB += n;
      n = 0;
    }
  }
  // The application has closed or the stream has failed, so nobody will read this data and its
  // charge is returned at once.
  if (n > 0) {
    hold(-n);
    return;
  }
  rwake.post();
}

runtime::Error stream::onFin(std::uint32_t final) {
  if (finRecv) {
    if (final != finalSeq) return protocolErrorWith("a second end mark at another sequence");
    needAck();
    return {};
  }
  if (final < recvNext) return protocolErrorWith("an end mark below data already received");
  if (!ooo.empty() && ooo.rbegin()->first >= final) return protocolErrorWith("an end mark below data already held");
  Session& ses = *s;
  // Must come before finRecv is set, because granted() returns 0 from then on and the share would
  // stay in the session total.
  if (ses.credit && !ctrl) {
    ses.grantedOut -= std::min(ses.grantedOut, granted());
    ses.starved.remove(*this);
  }
  finRecv = true;
  finalSeq = final;
  touch();
  needAck();
  checkEOF();
  return {};
}

// Called after chunks and after the mark, as either can arrive last. recvNext goes one past the
// mark so that the cumulative acknowledgement covers it: a final sequence of 10 is answered with
// 11, which onAck() takes as finAcked.
void stream::checkEOF() {
  if (!finRecv || eofQueued || recvNext != finalSeq) return;
  eofQueued = true;
  recvNext = finalSeq + 1;
  {
    std::lock_guard lock(mu);
    eof = true;
  }
  rwake.post();
}

}  // namespace korvel::core::draxo2
