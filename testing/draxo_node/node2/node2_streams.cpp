// The streams of a node session: chunks received, put in order and written to the
// destination; acknowledgements with selective ranges and the window or credit the node
// grants; chunks made from the destination's data, placed on the stream's carrier and
// sent again when not acknowledged in time; the end marks of both directions.

#include "testing/draxo_node/node2/node2_session.h"

#include "lib/crypto/big_endian.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_io.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

#include <algorithm>

namespace korvel::testing::draxo_node {

namespace {

namespace draxo2 = core::draxo2;
using draxo2::frameType;
using runtime::Error;
using namespace std::chrono_literals;

// A chunk not acknowledged this long after it was sent goes out again (doubling with
// each retransmission, up to 16 times as long).
constexpr auto kRetransmitAfter = 250ms;
constexpr int kMaxBackoff = 4;
// The reorder fault holds a chunk this long for a successor to overtake it.
constexpr auto kReorderHold = 200ms;
// Chunks farther ahead of the next expected one than this are dropped unseen.
constexpr std::uint32_t kFarAhead = 1048576;
// Credit below this is not split into a smaller chunk.
constexpr std::uint64_t kCreditSplitMin = 4096;
constexpr auto kCreditProbeFirst = 500ms;
constexpr auto kCreditProbeMax = 4s;
// Queued data may run this far ahead of a stream's credit.
constexpr std::uint64_t kPendingSlack = 65536;
// A stream that has sent this much is bulk: it gets a carrier of its own.
constexpr std::uint64_t kPromoteBytes = 262144;
// From this many regular carriers on, one stays free of bulk homes.
constexpr std::size_t kReservedFrom = 4;
// Removed streams remembered for late chunks and final counts.
constexpr std::size_t kEndedStreams = 4096;
// Late chunk sequences counted per removed stream while it waits for its final count, and
// in all of a session's removed streams.
constexpr std::size_t kSeenLimit = 4096;
constexpr std::size_t kSeenTotal = 65536;

bool usableForChunks(const std::shared_ptr<Carrier2>& c) { return c && !c->dead && !c->draining && !c->standby; }

time::Duration backoff(int rtx) { return kRetransmitAfter * (1 << std::min(rtx, kMaxBackoff)); }

// The wire carries the low 32 bits of a credit edge; a value ahead of the local copy (by
// signed 32-bit difference) moves it forward, one behind changes nothing.
void advance(std::uint64_t& edge, std::uint32_t wire) {
  const auto d = static_cast<std::int32_t>(wire - static_cast<std::uint32_t>(edge));
  if (d > 0) edge += static_cast<std::uint64_t>(d);
}

std::vector<draxo2::sackRange> sackRanges(const std::map<std::uint32_t, Received2>& ooo) {
  std::vector<draxo2::sackRange> out;
  for (const auto& [seq, data] : ooo) {
    if (!out.empty() && out.back().end == seq) {
      out.back().end = seq + 1;
      continue;
    }
    if (out.size() == draxo2::maxSACK) break;
    out.push_back(draxo2::sackRange{seq, seq + 1});
  }
  return out;
}

}  // namespace

std::uint64_t Session2::initialCredit() const { return std::min<std::uint64_t>(_chosen.StreamWindow, 65536); }

std::shared_ptr<Stream2> Session2::newStream(std::uint32_t id, bool ctrl) {
  auto st = std::make_shared<Stream2>();
  st->id = id;
  st->ctrl = ctrl;
  auto child = _token.withCancel();
  st->token = child.token;
  st->cancel = child.cancel;
  const std::uint64_t initial = ctrl ? _ctrlReserve : initialCredit();
  st->edgeU = initial;
  st->edge = initial;
  st->target = st->lastWin = st->lastAlloc = initial;
  st->peerWin = initialCredit();
  _streams[id] = st;
  return st;
}

Error Session2::onChunk(const std::shared_ptr<Carrier2>& carrier, crypto::Bytes& body) {
  const std::uint32_t id = draxo2::u32(body, 0);
  const std::uint32_t seq = draxo2::u32(body, 4);
  const std::uint32_t gen = draxo2::u32(body, 8);
  const crypto::ByteView data = crypto::ByteView(body).subspan(draxo2::chunkFields);
  auto found = _streams.find(id);
  if (found == _streams.end()) return lateChunk(carrier, id, seq, data.size());
  auto st = found->second;
  if (gen < st->recvGen) return {};
  st->ackCarrier = carrier->id;
  const std::uint64_t n = data.size();
  const bool duplicate = seq < st->recvNext || st->ooo.contains(seq) || (st->finRecv && seq >= st->finalSeq);
  bool admitted = !duplicate;
  if (admitted && _credit) {
    // Within the credit this node granted: the stream's, the client's final count, the session's.
    admitted = st->edge >= st->rcvd && st->edge - st->rcvd >= n &&
               (!st->peerFinal || (*st->peerFinal >= st->rcvd && *st->peerFinal - st->rcvd >= n)) &&
               (st->ctrl || (_sEdge >= _sRcvd && _sEdge - _sRcvd >= n));
  } else if (admitted) {
    // Within the window this node offered, a chunk of slack.
    admitted = st->heldB + n <= std::uint64_t{_chosen.StreamWindow} + _chosen.MaxChunk;
  }
  if (admitted && seq - st->recvNext > kFarAhead) return {};
  if (!admitted) {
    queueAck(carrier->id, id);
    return {};
  }
  if (_credit) countReceived(*st, n, false);
  st->lastDataAt = _rt.now();
  if (!st->ctrl && !st->countedActive) {
    // A stream that starts receiving counts among the active receivers at once: the fair
    // share of its neighbours' grants makes room for it from now on.
    st->countedActive = true;
    ++_activeRecv;
  }
  st->heldB += n;
  Received2 kept{std::move(body), draxo2::chunkFields};
  if (seq == st->recvNext) {
    deliverInOrder(*st, std::move(kept));
    ++st->recvNext;
    for (auto next = st->ooo.find(st->recvNext); next != st->ooo.end(); next = st->ooo.find(st->recvNext)) {
      st->oooB -= next->second.size();
      deliverInOrder(*st, std::move(next->second));
      st->ooo.erase(next);
      ++st->recvNext;
    }
    checkEOF(*st);
  } else {
    st->oooB += n;
    st->ooo.emplace(seq, std::move(kept));
  }
  queueAck(carrier->id, id);
  return {};
}

Error Session2::lateChunk(const std::shared_ptr<Carrier2>& carrier, std::uint32_t id, std::uint32_t seq,
                          std::uint64_t n) {
  auto gone = _endedStreams.find(id);
  if (gone == _endedStreams.end()) return {};
  Ended2& e = gone->second;
  if (e.settling && seq >= e.cum && seq - e.cum <= kFarAhead && !e.seen.contains(seq) &&
      e.seen.size() < kSeenLimit && _lateSeen < kSeenTotal) {
    // Bytes the client sent under credit that this node granted: they count, so both
    // sides' session counts stay equal.
    if (e.edge < e.rcvd || e.edge - e.rcvd < n || _sEdge < _sRcvd || _sEdge - _sRcvd < n) {
      return draxo2::protocolErrorWith("chunk of an ended stream beyond its credit");
    }
    e.seen.insert(seq);
    ++_lateSeen;
    e.rcvd += n;
    _sRcvd += n;
    _sReleased += n;
  }
  queueAck(carrier->id, id);
  return {};
}

void Session2::deliverInOrder(Stream2& st, Received2 data) {
  if (st.readyFrom == time::MonoTime{}) st.readyFrom = _rt.now();
  st.deliver.push_back(std::move(data));
  st.delivered.post();
}

void Session2::checkEOF(Stream2& st) {
  if (!st.finRecv || st.eof || st.recvNext != st.finalSeq) return;
  st.eof = true;
  st.recvNext = st.finalSeq + 1;  // the next acknowledgement covers the end mark
  st.delivered.post();
}

Error Session2::onFin(const std::shared_ptr<Carrier2>& carrier, std::uint32_t id, std::uint32_t final) {
  auto found = _streams.find(id);
  if (found == _streams.end()) {
    if (_endedStreams.contains(id)) queueAck(carrier->id, id);
    return {};
  }
  auto st = found->second;
  st->ackCarrier = carrier->id;
  if (st->finRecv) {
    if (final != st->finalSeq) return draxo2::protocolErrorWith("a second end mark at another sequence");
    queueAck(carrier->id, id);
    return {};
  }
  if (final < st->recvNext || (!st->ooo.empty() && st->ooo.rbegin()->first >= final)) {
    return draxo2::protocolErrorWith("end mark below data already received");
  }
  if (_credit) withdrawGrant(*st);
  st->finRecv = true;
  st->finalSeq = final;
  checkEOF(*st);
  queueAck(carrier->id, id);
  return {};
}

void Session2::onResume(const std::shared_ptr<Carrier2>& carrier, crypto::ByteView body) {
  auto found = _streams.find(draxo2::u32(body, 0));
  if (found == _streams.end()) return;
  auto st = found->second;
  st->recvGen = std::max(st->recvGen, draxo2::u32(body, 4));
  const std::uint32_t expected = draxo2::u32(body, 12);
  if (std::uint64_t{expected} <= std::uint64_t{st->nextSeq} + 1) {
    draxo2::ackFrame a;
    a.stream = st->id;
    a.cum = expected;
    a.window = static_cast<std::uint32_t>(std::min<std::uint64_t>(st->peerWin, UINT32_MAX));
    (void)applyAck(st, a);
  }
  queueAck(carrier->id, st->id);
}

Error Session2::onAck(frameType type, crypto::ByteView body) {
  auto a = draxo2::parseAckFrame(type, body);
  if (!a) return a.error();
  auto found = _streams.find(a->stream);
  if (found == _streams.end()) return {};
  return applyAck(found->second, *a);
}

Error Session2::applyAck(std::shared_ptr<Stream2> st, const draxo2::ackFrame& a) {
  if (std::uint64_t{a.cum} > std::uint64_t{st->nextSeq} + 1) {
    return draxo2::protocolErrorWith("acknowledgement beyond what was sent");
  }
  std::uint32_t point = a.cum;
  if (st->finQueued && a.cum > st->finSeq) {
    st->finAcked = true;
    point = std::min(point, st->finSeq);
  }
  point = std::min(point, st->nextSeq);
  auto release = [&](std::map<std::uint32_t, std::shared_ptr<SentChunk2>>::iterator it) {
    it->second->acked = true;
    st->unackedB -= it->second->data.size();
    return st->unacked.erase(it);
  };
  bool freed = false;
  if (point > st->una) {
    for (auto it = st->unacked.begin(); it != st->unacked.end() && it->first < point;) {
      it = release(it);
      freed = true;
    }
    st->una = point;
  }
  for (const auto& range : a.sack) {
    const std::uint32_t from = std::max(range.start, st->una);
    const std::uint32_t to = std::min(range.end, st->nextSeq);
    for (auto it = st->unacked.lower_bound(from); it != st->unacked.end() && it->first < to;) {
      it = release(it);
      freed = true;
    }
  }
  if (a.credit) {
    // Every credit acknowledgement carries the session edge, the control stream's too: the
    // client moves it that way when credit comes back without stream traffic.
    const std::uint64_t before = st->edgeU;
    advance(st->edgeU, a.edge);
    advance(_cEdge, a.sedge);
    if (st->edgeU != before) st->room.post();
  } else if (!_credit && (!st->ackSeen || static_cast<std::int32_t>(a.cum - st->maxAckCum) >= 0)) {
    st->peerWin = a.window;
    st->maxAckCum = a.cum;
    st->ackSeen = true;
  }
  if (freed) wakeWriters();
  kick();
  maybeFinished(st);
  return {};
}

crypto::Bytes Session2::ackBody(Stream2& st, bool& credit) {
  draxo2::ackFrame a;
  a.stream = st.id;
  a.cum = st.recvNext;
  a.sack = sackRanges(st.ooo);
  credit = _credit;
  if (!_credit) {
    const std::uint64_t window = _chosen.StreamWindow;
    a.window = static_cast<std::uint32_t>(st.heldB >= window ? 0 : window - st.heldB);
    st.lastWin = a.window;
    return draxo2::encodeAck(a);
  }
  grant(st, _rt.now());
  a.credit = true;
  a.edge = static_cast<std::uint32_t>(st.edge);
  a.sedge = static_cast<std::uint32_t>(advertiseSession());
  return draxo2::encodeAck2(a);
}

asio::awaitable<void> Session2::deliverer(std::shared_ptr<Session2> self, std::shared_ptr<Stream2> st) {
  // The stall fault: the stream's data is received and acknowledged but never read, so
  // what it holds stays held and the room it is granted stops growing.
  const bool stalled = !st->ctrl && _node.draxo2StallStream == st->id;
  while (!_ended && !st->token.isDone()) {
    if (st->deliver.empty() || stalled) {
      if (!stalled && st->eof && !st->eofDone) {
        if (auto* half = st->dest->as<runtime::HalfCloser>()) half->closeWrite();
        st->eofDone = true;
        maybeFinished(st);
        continue;
      }
      if (Error stopped = co_await st->delivered.wait(st->token)) break;
      continue;
    }
    Received2 next = std::move(st->deliver.front());
    st->deliver.pop_front();
    auto dest = st->dest;
    const Error wrote = co_await runtime::writeFull(*dest, next.bytes());
    if (_ended || st->token.isDone()) break;
    if (wrote) {
      if (!st->ctrl) resetFlow(st->id, core::draxo::Unreachable, true);
      break;
    }
    st->consumed += next.size();
    st->heldB -= next.size();
    st->readSince += next.size();
    if (st->deliver.empty()) st->readyFrom = {};
    if (!st->ctrl) {
      _sReleased += next.size();
      _relSinceSAdv += next.size();
    }
    if (readNeedsAck(*st)) {
      st->readSince = 0;
      queueAck(st->ackCarrier, st->id);
    }
  }
  (void)self;
}

std::uint64_t Session2::creditFit(const Stream2& st, std::uint64_t n) const {
  std::uint64_t room = st.edgeU > st.sentU ? st.edgeU - st.sentU : 0;
  if (!st.ctrl) room = std::min(room, _cEdge > _cSent ? _cEdge - _cSent : 0);
  if (room >= n) return n;
  return room >= kCreditSplitMin ? room : 0;
}

std::uint64_t Session2::writeRoom(const Stream2& st) const {
  auto left = [](std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; };
  std::uint64_t room = left(_chosen.StreamWindow, st.pendingB + st.unackedB);
  if (st.ctrl) return room;
  if (_credit) room = std::min(room, left(left(st.edgeU, st.sentU) + kPendingSlack, st.pendingB));
  // A bulk stream leaves a quarter of the session's budget to the others.
  std::uint64_t held = 0;
  for (const auto& [id, other] : _streams) {
    if (!other->ctrl) held += other->pendingB + other->unackedB;
  }
  const std::uint64_t window = _chosen.ConnectionWindow;
  return std::min(room, left(st.sentU >= kPromoteBytes ? window / 4 * 3 : window, held));
}

void Session2::wakeWriters() {
  for (const auto& [id, st] : _streams) {
    if (st->roomWait) st->room.post();
  }
}

void Session2::pushPending(Stream2& st, crypto::ByteView data) {
  const std::size_t piece = _chosen.MaxChunk;
  for (std::size_t at = 0; at < data.size(); at += piece) {
    const auto part = data.subspan(at, std::min(piece, data.size() - at));
    st.pending.emplace_back(part.begin(), part.end());
    st.pendingB += part.size();
  }
  kick();
}

asio::awaitable<void> Session2::pump(std::shared_ptr<Session2> self) {
  while (!_ended) {
    const time::MonoTime next = sendRound(_rt.now());
    auto until = _token.withDeadline(_rt, next);
    const Error woke = co_await _work.wait(until.token);
    until.cancel();
    (void)woke;
  }
  (void)self;
}

void Session2::placeChunk(Stream2& st, const std::shared_ptr<SentChunk2>& chunk, time::MonoTime now,
                          bool retransmit) {
  auto carrier = retransmit ? pickCarrier(chunk->carrier) : carrierFor(st);
  if (!carrier) return;
  if (retransmit) ++chunk->rtx;
  chunk->carrier = carrier->id;
  chunk->sentAt = now;
  st.rtxDue = std::min(st.rtxDue, now + backoff(chunk->rtx));
  OutFrame2 entry;
  entry.kind = OutKind::chunk;
  entry.stream = st.id;
  entry.chunk = chunk;
  enqueue(carrier, std::move(entry));
}

std::shared_ptr<Carrier2> Session2::carrierFor(Stream2& st) {
  // A stream that is not bulk follows the client's choice of carrier for it (the carrier
  // its data last came on), so that its chunks arrive in order over one path; the first
  // regular carrier while the client sent nothing on it.
  auto chosen = carrierById(st.ackCarrier);
  if (!usableForChunks(chosen)) chosen = pickCarrier(0);
  if (st.ctrl || st.sentU < kPromoteBytes) return chosen;
  // A bulk stream keeps a home of its own.
  auto home = carrierById(st.home);
  if (!usableForChunks(home)) {
    home = pickHome(chosen);
    if (!home) return chosen;
    st.home = home->id;
  }
  return home;
}

std::shared_ptr<Carrier2> Session2::pickHome(const std::shared_ptr<Carrier2>& chosen) const {
  // The regular carrier with the fewest bulk homes; on equal counts the stream's own
  // carrier, else the earlier one. With at least four regular carriers the first stays
  // free of homes for the interactive streams.
  std::vector<std::shared_ptr<Carrier2>> regular;
  for (const auto& c : _carriers) {
    if (usableForChunks(c)) regular.push_back(c);
  }
  if (regular.size() >= kReservedFrom) regular.erase(regular.begin());
  std::shared_ptr<Carrier2> best;
  std::size_t fewest = SIZE_MAX;
  for (const auto& c : regular) {
    std::size_t homes = 0;
    for (const auto& [id, st] : _streams) homes += st->home == c->id ? 1 : 0;
    if (homes < fewest || (homes == fewest && c == chosen)) {
      fewest = homes;
      best = c;
    }
  }
  return best;
}

void Session2::sendFin(Stream2& st, time::MonoTime now) {
  auto carrier = st.finSent ? pickCarrier(st.finCarrier) : carrierFor(st);
  if (!carrier) return;
  if (st.finSent) ++st.finRtx;
  st.finSent = true;
  st.finAt = now;
  st.finCarrier = carrier->id;
  crypto::Bytes body(8);
  crypto::storeBe32(body.data(), st.id);
  crypto::storeBe32(body.data() + 4, st.finSeq);
  queueFrame(carrier, frameType::fFin, body);
}

time::MonoTime Session2::sendRound(time::MonoTime now) {
  time::MonoTime next = creditRound(now);
  std::vector<std::shared_ptr<Stream2>> streams;
  for (const auto& [id, st] : _streams) streams.push_back(st);
  for (const auto& st : streams) {
    if (_ended) break;
    // Retransmissions of what was not acknowledged in time (or was on a carrier now gone);
    // the look through every chunk in flight also finds when the next one is due.
    if (st->rtxDue <= now) {
      st->rtxDue = time::MonoTime::max();
      for (auto& [seq, chunk] : st->unacked) {
        if (chunk->carrier == 0) continue;  // held back by the reorder fault, never sent
        if (chunk->sentAt + backoff(chunk->rtx) <= now) placeChunk(*st, chunk, now, true);
        st->rtxDue = std::min(st->rtxDue, chunk->sentAt + backoff(chunk->rtx));
      }
    }
    if (st->finSent && !st->finAcked) {
      const time::MonoTime due = st->finAt + backoff(st->finRtx);
      if (due <= now) {
        sendFin(*st, now);
      } else {
        next = std::min(next, due);
      }
    }
    // New chunks, within the client's window or credit.
    const bool reorder = _node.draxo2ReorderChunks && !st->ctrl;
    while (!st->pending.empty()) {
      std::uint64_t take = st->pending.front().size();
      if (_credit) {
        take = creditFit(*st, take);
        if (take == 0) break;
      } else if (!st->unacked.empty() && st->unackedB + take > st->peerWin) {
        break;
      }
      auto chunk = std::make_shared<SentChunk2>();
      chunk->stream = st->id;
      chunk->seq = st->nextSeq++;
      crypto::Bytes& front = st->pending.front();
      if (take == front.size()) {
        chunk->data = std::move(front);
        st->pending.pop_front();
      } else {
        chunk->data.assign(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
      }
      st->pendingB -= take;
      st->sentU += take;
      if (!st->ctrl) _cSent += take;
      st->blockedAt = {};
      st->unacked.emplace(chunk->seq, chunk);
      st->unackedB += take;
      if (!reorder) {
        placeChunk(*st, chunk, now, false);
      } else if (st->held) {
        placeChunk(*st, chunk, now, false);
        placeChunk(*st, st->held, now, false);
        st->held.reset();
      } else {
        st->held = chunk;
        st->heldAt = now;
      }
    }
    if (st->held) {
      if (st->held->acked || now - st->heldAt >= kReorderHold) {
        if (!st->held->acked) placeChunk(*st, st->held, now, false);
        st->held.reset();
      } else {
        next = std::min(next, st->heldAt + kReorderHold);
      }
    }
    // The end mark follows the last data.
    if (st->srcEnded && st->pending.empty() && !st->held && !st->finQueued) {
      st->finQueued = true;
      st->finSeq = st->nextSeq;
      sendFin(*st, now);
      next = std::min(next, now + backoff(0));
    }
    next = std::min(next, st->rtxDue);
    // A stream with data but no credit asks the client for an acknowledgement now and then.
    if (_credit && !st->pending.empty() && creditFit(*st, st->pending.front().size()) == 0) {
      if (st->blockedAt == time::MonoTime{}) {
        st->blockedAt = now;
        st->probeEvery = kCreditProbeFirst;
        st->probeAt = now + st->probeEvery;
      } else if (now >= st->probeAt) {
        if (auto carrier = pickCarrier(0)) {
          crypto::Bytes body(4);
          crypto::storeBe32(body.data(), st->id);
          queueFrame(carrier, frameType::fCreditProbe, body);
          ++_creditProbesSent;
        }
        st->probeEvery = std::min<time::Duration>(st->probeEvery * 2, kCreditProbeMax);
        st->probeAt = now + st->probeEvery;
      }
      next = std::min(next, st->probeAt);
    }
  }
  return next;
}

void Session2::maybeFinished(std::shared_ptr<Stream2> st) {
  if (st->ctrl || !st->finAcked || !st->eofDone || !_streams.contains(st->id)) return;
  // Both directions ended and were acknowledged: no final count is owed either way.
  removeStream(st, false);
}

void Session2::removeStream(std::shared_ptr<Stream2> st, bool sendFinal) {
  auto found = _streams.find(st->id);
  if (found == _streams.end() || found->second != st || st->ctrl) return;
  _streams.erase(found);
  st->cancel();
  if (st->dest) st->dest->close();
  for (auto& [seq, chunk] : st->unacked) chunk->acked = true;
  st->room.post();
  wakeWriters();  // its bytes left the session's send budget
  Ended2 e;
  e.cum = st->recvNext;
  if (st->countedActive) _activeRecv -= std::min<std::uint64_t>(_activeRecv, 1);
  if (_credit) {
    withdrawGrant(*st);
    // What it held is released; what the client sent beyond it is settled by its final
    // count, now when it is known, else when it comes.
    _sReleased += st->rcvd - st->consumed;
    if (!st->finRecv) {
      if (st->peerFinal && *st->peerFinal >= st->rcvd) {
        _sRcvd += *st->peerFinal - st->rcvd;
        _sReleased += *st->peerFinal - st->rcvd;
      } else {
        e.settling = true;
        e.rcvd = st->rcvd;
        e.edge = st->edge;
      }
    }
    if (sendFinal && !st->finAcked) {
      crypto::Bytes count(8);
      crypto::storeBe64(count.data(), st->sentU);
      sendCtrl(draxo2::ctrlType::cFinal, st->id, count);
    }
  }
  if (!_endedStreams.contains(st->id)) _endedOrder.push_back(st->id);
  _endedStreams[st->id] = std::move(e);
  while (_endedOrder.size() > kEndedStreams) {
    if (auto oldest = _endedStreams.find(_endedOrder.front()); oldest != _endedStreams.end()) {
      _lateSeen -= oldest->second.seen.size();
      _endedStreams.erase(oldest);
    }
    _endedOrder.pop_front();
  }
  kick();
}

}  // namespace korvel::testing::draxo_node
