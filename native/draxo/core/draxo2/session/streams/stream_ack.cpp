/*
 * Applies an acknowledgement to the sending side of a stream. Cumulative and selective ranges free
 * chunks first, the carriers that delivered them are then used to infer losses, and the
 * retransmission queue is cleaned before credit or window is updated. `unacked` is indexed by seq
 * - una, and an empty slot is a chunk already acknowledged selectively, so una and the front of
 * the deque must move together. Freed bytes go back to the send budgets at the end, which wakes
 * waiting writers.
 */
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"
#include "native/draxo/core/draxo2/session/credit.h"
#include "native/draxo/core/draxo2/session/stream2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

namespace {

// Carriers whose clean deliveries this acknowledgement reported, with the latest write
// time among them, in the order first seen. Room for 16 without allocating.
class deliveredOn {
 public:
  // Keeps one entry per carrier, raising its latest write time, so the loss pass visits a carrier
  // once however many chunks it delivered.
  void note(carrier* c, time::MonoTime at) {
    for (std::size_t i = 0; i < n; ++i) {
      entry& e = at_(i);
      if (e.c == c) {
        e.latest = std::max(e.latest, at);
        return;
      }
    }
    if (n < inline_.size()) {
      inline_[n] = {c, at};
    } else {
      more.push_back({c, at});
    }
    ++n;
  }
  std::size_t size() const { return n; }
  std::pair<carrier*, time::MonoTime> operator[](std::size_t i) {
    entry& e = at_(i);
    return {e.c, e.latest};
  }

 private:
  struct entry {
    carrier* c = nullptr;
    time::MonoTime latest{};
  };
  // Entries 0 to 15 live in the array; index 16 is more[0].
  entry& at_(std::size_t i) { return i < inline_.size() ? inline_[i] : more[i - inline_.size()]; }
  std::array<entry, 16> inline_{};
  std::vector<entry> more;
  std::size_t n = 0;
};

}  // namespace

std::int64_t stream::onAck(time::MonoTime now, const draxo2::ackFrame& a) {
  Session& ses = *s;
  std::uint32_t point = a.cum;
  // The end mark takes the sequence finSeq itself. With finSeq 10, a cumulative 11 acknowledges
  // it, and point goes back to 10 because no chunk sits in that slot.
  if (finQueued && point > finSeq) {
    finAcked = true;
    point = finSeq;
  }
  // An acknowledgement beyond what was sent must not carry una past nextSeq.
  point = std::min(point, nextSeq);
  if (point > una) progressAt = now;

  const std::int64_t budget = std::min<std::int64_t>(ses.lim.StreamWindow / 4, maxReorderBudget);
  std::int64_t freed = 0;
  deliveredOn cars;

  // Called as una passes a chunk acknowledged selectively earlier, so its bytes stop counting as
  // reordered. reorderTight is set above the budget and cleared below half of it, which keeps it
  // from flickering around one value.
  auto headPassed = [&](std::uint32_t seq) {
    auto it = sackSize.find(seq);
    if (it == sackSize.end()) return;
    sackedB -= it->second;
    sackSize.erase(it);
    if (sackedB < budget / 2) reorderTight = false;
  };
  auto ackOne = [&](const chunkRef& ch) {
    const auto len = static_cast<std::int64_t>(ch->size());
    // A chunk retransmitted or hedged may be acknowledged for another copy, so it gives no
    // reliable write time for loss detection or timing.
    const bool once = ch->rtx == 0 && !ch->hedged;
    const std::int64_t wrote = ch->wrote.load(std::memory_order_acquire);
    const time::MonoTime wroteAt = ch->wroteAt(ses);
    if (ch->inflight && ch->car && once) cars.note(ch->car.get(), wroteAt);
    if (once && wrote != 0) {
      rackWrote = std::max(rackWrote, wrote);
      rackAt = now;
    }
    freed += len;
    unackedB -= len;
    if (ch->inflight && ch->car) {
      carrier& c = *ch->car;
      // An answer sooner than 4/5 of the carrier's minimum round trip must belong to an earlier
      // copy: with minrtt 100 ms, an acknowledgement 50 ms after the rewrite counts the
      // retransmission as spurious.
      if (ch->rtx > 0 && c.minrtt > time::Duration::zero() && now - wroteAt < c.minrtt * 4 / 5) ++stats.spurious;
      c.onDelivered(now, len, wroteAt, once && wrote != 0);
    } else if (ch->rtx > 0 || !ch->inflight) {
      ++stats.spurious;
    }
    ch->unset();
  };

  // Cumulative acknowledgement.
  while (una < point && !unacked.empty()) {
    chunkRef head = std::move(unacked.front());
    if (head) {
      ackOne(head);
    } else {
      headPassed(una);
    }
    unacked.pop_front();
    ++una;
  }
  una = std::max(una, point);

  // Selective ranges, clipped to what is unacknowledged and was sent.
  for (const sackRange& r : a.sack) {
    for (std::uint32_t seq = std::max(r.start, una); seq < r.end && seq < nextSeq; ++seq) {
      const std::size_t i = seq - una;
      if (i >= unacked.size()) break;
      chunkRef& e = unacked[i];
      // Already acknowledged by an earlier range; going on would free its bytes twice.
      if (!e) continue;
      const auto len = static_cast<std::int64_t>(e->size());
      ackOne(e);
      sackSize[seq] = len;
      sackedB += len;
      if (sackedB > budget) reorderTight = true;
      e.reset();
    }
  }
  // A selective range can cover the head itself. Trimming the empty slots leaves una at a chunk
  // still unacknowledged, or the deque empty.
  while (!unacked.empty() && !unacked.front()) {
    headPassed(una);
    unacked.pop_front();
    ++una;
  }
  // The swap gives back the deque's storage, which popping its elements need not do.
  if (unacked.empty()) std::deque<chunkRef>().swap(unacked);

  // Same-carrier loss: a carrier delivers in write order, so what it finished writing
  // before a delivered chunk and is still unacknowledged was lost.
  for (std::size_t k = 0; k < cars.size(); ++k) {
    auto [c, latest] = cars[k];
    for (chunkRef& ch : unacked) {
      if (!ch || !ch->inflight || ch->car.get() != c) continue;
      // A zero `wrote` means no finished write to compare, so the chunk is not judged. Otherwise
      // one written at 10 ms is lost if its carrier delivered one written at 20 ms; equal times
      // are left alone.
      if (ch->wrote.load(std::memory_order_acquire) == 0 || ch->wroteAt(ses) >= latest) continue;
      ch->unset();
      c->inflight = std::max<std::int64_t>(0, c->inflight - static_cast<std::int64_t>(ch->size()));
      // The chunk stays in its `unacked` slot as well, so a late acknowledgement still finds it
      // there and the filter below then takes it off this queue.
      rtxq.push_back(ch);
      ++stats.lost;
    }
  }

  // Retransmission queue: ascending, and only chunks still waiting at their sequence.
  if (rtxq.size() > 1) {
    std::sort(rtxq.begin(), rtxq.end(), [](const chunkRef& x, const chunkRef& y) { return x->seq < y->seq; });
  }
  std::erase_if(rtxq, [&](const chunkRef& ch) {
    if (ch->seq < una) return true;
    const std::size_t i = ch->seq - una;
    return i >= unacked.size() || unacked[i] != ch;
  });
  // Works because the queue is sorted and the filter left a single possible chunk for each
  // sequence, so duplicates are adjacent.
  rtxq.erase(std::unique(rtxq.begin(), rtxq.end()), rtxq.end());

  // Window or credit.
  if (a.credit) {
    // Both edges are advanced before either result is tested, since a short-circuit would skip the
    // session's edge whenever the stream's moved.
    const bool streamMoved = advance(edgeU, a.edge);
    const bool sessionMoved = advance(ses.cEdge, a.sedge);
    // A conforming peer never grants past what it could have received plus its buffers.
    const std::uint64_t streamCap =
        sentU + static_cast<std::uint64_t>(std::max({ses.lim.StreamWindow, ses.lim.ConnectionWindow, ses.ctrlReserve}));
    const std::uint64_t sessionCap = ses.cSent + static_cast<std::uint64_t>(std::max<std::int64_t>(ses.lim.ConnectionWindow, 0));
    if (edgeU > streamCap || ses.cEdge > sessionCap) {
      // The edges are clamped before the session is failed, so later credit arithmetic does not
      // see the oversized values.
      edgeU = std::min(edgeU, streamCap);
      ses.cEdge = std::min(ses.cEdge, sessionCap);
      ses.failCredit(protocolErrorWith("credit edge beyond the data sent and the window"));
    }
    if (streamMoved) {
      creditAhead.store(static_cast<std::int64_t>(edgeU - sentU), std::memory_order_release);
      wwake.post();
    }
    if (streamMoved || sessionMoved) ses.unblocked(shared_from_this(), now);
  } else if (!ses.credit) {
    // The signed distance ignores a window from an acknowledgement older than the newest one and
    // survives wrap-around: from 0xFFFFFFFE to 2 is +4, hence newer.
    if (!ackSeen || static_cast<std::int32_t>(a.cum - maxAckCum) >= 0) {
      peerWin = a.window;
      maxAckCum = a.cum;
      ackSeen = true;
    }
  }

  if (freed > 0) {
    touch();
    sendHeld.fetch_sub(freed, std::memory_order_acq_rel);
    // Control stream bytes are not charged to the session's sendHeld, so they must not be taken
    // off it either.
    if (!ctrl) ses.sendHeld.fetch_sub(freed, std::memory_order_acq_rel);
    wwake.post();
    if (ses.budgetWaiters.load(std::memory_order_acquire) > 0) ses.budgetFreed();
  }
  return freed;
}

}  // namespace korvel::core::draxo2
