// The dispatch of every frame a carrier reads once it has joined the session.
#include <algorithm>
#include <chrono>
#include <limits>

#include "lib/crypto/big_endian.h"

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

// A probe echo whose round trip is this long or longer says nothing about the path.
constexpr time::Duration probeEchoMax = 5s;
// A closing acknowledgement's room asked of the scheduler.
constexpr std::int64_t tombAckSize = 64;
// Below this next expected sequence a stream that is not bulk counts as interactive; above
// the other bound it counts as bulk traffic.
constexpr std::uint32_t bulkChunks = 16;

// A cumulative point the peer may name: at most one past the next send sequence (the end
// mark takes a sequence of its own). Counted in 64 bits so the last sequence cannot wrap.
bool cumWithin(std::uint32_t cum, std::uint32_t nextSeq) {
  return static_cast<std::uint64_t>(cum) <= static_cast<std::uint64_t>(nextSeq) + 1;
}

}  // namespace

runtime::Error Session::handleFrame(const carrierRef& c, frameType t, crypto::ByteView body, time::MonoTime now,
                                    crypto::Bytes* owner) {
  sessionStats::add(stats.bytesIn, body.size() + headerSize);
  // The body must fit its type once more: the dispatch reads fields at fixed offsets and
  // takes nothing longer than the wire allows, whoever hands the frame in.
  const frameBodyBounds bounds = frameBounds(t, true);
  if (!bounds.ok || body.size() < bounds.lo || body.size() > bounds.hi) return ErrProtocol();

  if (!c->standby) {
    const std::int64_t hint = probeHint.load(std::memory_order_relaxed);
    if (hint != 0 && nanosAt(now) >= hint) wake();
  }
  if (c->standby || recovering.load(std::memory_order_relaxed) || parkSilentA.load(std::memory_order_relaxed)) {
    std::lock_guard lock(mu);
    if (!c->dead) heard(c, now);
  }

  switch (t) {
    case frameType::fSessionError:
      fail(draxo::Code(crypto::loadBe16(body.data())).err());
      return {};
    case frameType::fDgram:
      onDatagram(body);
      return {};
    case frameType::fProbe:
      queueSmall(c, frameType::fProbeAck, body);
      return {};
    default:
      break;
  }

  std::lock_guard lock(mu);
  if (c->dead) return {};  // lost meanwhile: what it still read is of no use
  if (c->wasStalled) c->recovered(now);

  switch (t) {
    case frameType::fChunk: {
      const std::uint32_t sid = u32(body, 0);
      const std::uint32_t seq = u32(body, 4);
      const std::uint32_t g = u32(body, 8);
      const crypto::ByteView data = body.subspan(chunkFields);
      auto it = streams.find(sid);
      if (it == streams.end()) {
        if (credit) {
          if (auto e = zombieChunk(sid, seq, static_cast<std::int64_t>(data.size()))) return e;
        }
        unknownStream(c, sid, seq);
        return {};
      }
      const streamRef st = it->second;
      if (st->ctrl || (st->recvNext < interactiveChunks && !st->bulk.load(std::memory_order_relaxed))) {
        interactiveAt.store(nanosAt(now), std::memory_order_relaxed);
      } else if (st->recvNext > bulkChunks) {
        bulkAt.store(nanosAt(now), std::memory_order_relaxed);
      }
      const bool owned = owner != nullptr && owner->data() == body.data() && owner->size() == body.size();
      draxo::PayloadBuffer payload =
          owned ? draxo::PayloadBuffer::adoptFrom(std::move(*owner), chunkFields) : draxo::PayloadBuffer::copyOf(data);
      const bool due = st->onChunk(seq, g, std::move(payload), now);
      if (due || st->ackPending) ackSet.add(st);
      wakeFor(c.get());
      return {};
    }
    case frameType::fAck:
    case frameType::fAck2: {
      if (t == frameType::fAck2 && !credit) return protocolErrorWith("credit acknowledgement without credit");
      auto a = parseAckFrame(t, body);
      if (!a) return a.error();
      auto it = streams.find(a->stream);
      if (it == streams.end()) return {};
      const streamRef st = it->second;
      if (!cumWithin(a->cum, st->nextSeq)) return protocolErrorWith("acknowledgement beyond what was sent");
      return applyAck(st, *a, now, c.get());
    }
    case frameType::fProbeAck: {
      const std::uint32_t seq = u32(body, 0);
      const std::int64_t sentNs = static_cast<std::int64_t>(crypto::loadBe64(body.data() + 4));
      const std::int64_t recoveredNs = nanosAt(c->recoveredAt);
      if (seq <= c->probeSeq && sentNs > recoveredNs && !c->wasStalled) {
        const time::Duration rtt(nanosAt(now) - sentNs);
        if (rtt > time::Duration::zero() && rtt < probeEchoMax) {
          c->sample(rtt);
          c->noteQueue(now, rtt);
        }
      }
      if (seq == c->probeSeq) c->probeOutstanding = false;
      return {};
    }
    case frameType::fFin: {
      const std::uint32_t sid = u32(body, 0);
      auto it = streams.find(sid);
      if (it == streams.end()) {
        unknownStream(c, sid, u32(body, 4));
        return {};
      }
      const streamRef st = it->second;
      if (auto e = st->onFin(u32(body, 4))) return e;
      ackSet.add(st);
      wakeFor(c.get());
      return {};
    }
    case frameType::fResume: {
      auto it = streams.find(u32(body, 0));
      if (it == streams.end()) return {};
      const streamRef st = it->second;
      const std::uint32_t g = u32(body, 4);
      if (g > st->recvGen) st->recvGen = g;
      const std::uint32_t expected = u32(body, 12);
      if (cumWithin(expected, st->nextSeq)) {
        ackFrame a;
        a.stream = st->id;
        a.cum = expected;
        a.window = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(st->peerWin, 0, std::numeric_limits<std::uint32_t>::max()));
        if (auto e = applyAck(st, a, now, c.get())) return e;
      }
      st->needAck();
      ackSet.add(st);
      wakeFor(c.get());
      return {};
    }
    case frameType::fBye:
      if (!c->draining) {
        c->draining = true;
        evacuate(c, now);
        publishRanking(now);
        wakeFor(c.get());
      }
      return {};
    case frameType::fCreditProbe: {
      if (!credit) return protocolErrorWith("credit probe without credit");
      auto it = streams.find(u32(body, 0));
      if (it == streams.end()) return {};
      const streamRef st = it->second;
      st->needAck();
      ackSet.add(st);
      wakeFor(c.get());
      return {};
    }
    default:
      // frameBounds admits no other type once a carrier has joined.
      return ErrProtocol();
  }
}

runtime::Error Session::applyAck(const streamRef& st, const ackFrame& a, time::MonoTime now, carrier* from) {
  st->onAck(now, a);
  if (st->unacked.empty() && (!st->finQueued || st->finAcked)) unackSet.remove(st);
  sendSet.add(st);
  wakeFor(from);
  return {};
}

void Session::wakeFor(carrier* from) {
  if (from != nullptr && from->readAhead) {
    from->wakeOwed = true;
    return;
  }
  wake();
}

void Session::unknownStream(const carrierRef& c, std::uint32_t sid, std::uint32_t) {
  auto it = tombs.find(sid);
  if (it == tombs.end()) return;
  carrierRef target = c;
  if (c->held()) {
    target = pick(now(), tombAckSize, nullptr, true);
    if (!target) return;
  }
  ackFrame a;
  a.stream = sid;
  a.cum = it->second.cum;
  a.window = 0;
  queueSmall(target, frameType::fAck, encodeAck(a), sid);
}

}  // namespace korvel::core::draxo2
