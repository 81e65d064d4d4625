// The session's side of credit flow control: the budget, the session edge, probes of a
// blocked sender, and the settlement of streams that ended with credit outstanding.
#include <algorithm>
#include <chrono>
#include <memory>

#include "lib/crypto/big_endian.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/credit.h"
#include "native/draxo/core/draxo2/session/stream2.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t minCtrlReserve = 65536;
constexpr std::int64_t maxCtrlReserve = 262144;
constexpr std::int64_t regrantFloor = 16384;  // least free budget, and least useful grant, of a re-grant
constexpr std::size_t regrantMax = 64;        // streams chosen per pass
// Sequences a zombie remembers above its next expected one; a peer that scatters more
// late chunks than this over one ended stream has them counted when its final count comes.
constexpr std::size_t zombieSeenMax = 16384;

// Unsigned subtraction that stops at 0 instead of wrapping.
std::uint64_t sub0(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Takes the session and the list by value, so both live in the coroutine frame while it is
// suspended. The first failed send ends it, and the remaining counts are not sent.
asio::awaitable<void> writeFinals(std::shared_ptr<Session> s, std::vector<finalMsg> list) {
  for (const finalMsg& f : list) {
    ctrlMsg m;
    m.t = ctrlType::cFinal;
    m.flow = f.id;
    m.payload.resize(8);
    crypto::storeBe64(m.payload.data(), f.n);
    if (auto e = co_await s->sendCtrl(std::move(m))) co_return;
  }
}

}  // namespace

void Session::initCredit() {
  credit = lim.has("credit");
  const std::int64_t w = lim.ConnectionWindow;
  // The control reserve is an eighth of the window, held between 64 and 256 KiB but never above
  // half of it. A window of 1048576 reserves 131072 and leaves 917504 for data; a window of 65536
  // is split evenly.
  ctrlReserve = std::min(std::clamp<std::int64_t>(w / 8, minCtrlReserve, maxCtrlReserve), w / 2);
  dataBudget = w - ctrlReserve;
  cEdge = sEdgeAdv = static_cast<std::uint64_t>(std::max<std::int64_t>(dataBudget, 0));
  lastSOut.store(dataBudget, std::memory_order_relaxed);
  zombies.clear();
  zombieOrder.clear();
  starved.clear();
}

std::int64_t Session::committed() const {
  const std::int64_t held = std::max<std::int64_t>(heldData.load(std::memory_order_acquire), 0);
  const auto out = static_cast<std::int64_t>(std::min<std::uint64_t>(grantedOut, INT64_MAX));
  // idleOut dates from the last creditScan while grantedOut moves in between, so the difference
  // can fall below zero and is clamped.
  return held + std::max<std::int64_t>(out - idleOut, 0);
}

bool Session::validFinal(std::uint64_t rcvd, std::uint64_t edge, std::uint64_t n) const {
  // The final count may neither undercut what has arrived nor pass the stream's edge, and its
  // unseen rest must fit the session's credit. With rcvd 1000 and edge 5000, a final count of 3000
  // needs 2000 bytes of session room. The order of the tests keeps the unsigned subtractions from
  // wrapping.
  return rcvd <= n && n <= edge && sEdgeAdv >= sRcvd && sEdgeAdv - sRcvd >= n - rcvd;
}

void Session::regrant() {
  if (!credit || starved.empty()) return;
  std::int64_t free = dataBudget - committed();
  std::size_t chosen = 0;
  // Walks a copy, because ended streams are removed from the set inside the loop.
  for (const auto& st : starved.snapshot()) {
    if (free < regrantFloor || chosen >= regrantMax) break;
    if (st->removed || st->finRecv) {
      starved.remove(st);
      continue;
    }
    const std::int64_t held = std::max<std::int64_t>(st->readyHeld.load(std::memory_order_acquire), 0);
    const std::uint64_t rel = st->rcvd - std::min(st->rcvd, static_cast<std::uint64_t>(held));
    const stream::planResult p = st->plan(held, rel);
    const auto need = static_cast<std::int64_t>(std::min<std::uint64_t>(sub0(p.want, st->edge), INT64_MAX));
    const auto grow = static_cast<std::int64_t>(std::min<std::uint64_t>(p.grow, INT64_MAX));
    // Small grants are skipped unless they cover the whole need: 4000 of a needed 4000 passes,
    // 10000 of a needed 100000 does not.
    if (grow > 0 && grow >= std::min(need, regrantFloor)) {
      ackSet.add(st);
      // Charges the planned growth at once, so streams later in this pass do not count on the same
      // budget. The grant itself is made when ackFrame builds the acknowledgement.
      free -= grow;
      ++chosen;
    }
  }
}

std::uint64_t Session::advertiseSession() {
  const std::int64_t held = std::max<std::int64_t>(heldData.load(std::memory_order_acquire), 0);
  const std::int64_t budget = std::max<std::int64_t>(receiveCreditBudget(now()), 0);
  const std::uint64_t e = static_cast<std::uint64_t>(budget) + sRcvd - std::min(sRcvd, static_cast<std::uint64_t>(held));
  // The advertised edge never moves back, even when the budget shrinks or more bytes are held,
  // since credit already promised to the peer stands.
  sEdgeAdv = std::max(sEdgeAdv, e);
  lastSOut.store(static_cast<std::int64_t>(sEdgeAdv - sRcvd), std::memory_order_release);
  relSinceSAdv.store(0, std::memory_order_release);
  return sEdgeAdv;
}

outFrame Session::ackOut(const streamRef& st) {
  // In credit mode this call also grants credit, so building the frame changes the stream's state;
  // the answer's credit flag then selects both frame type and encoding.
  const draxo2::ackFrame a = st->ackFrame();
  outFrame f;
  f.t = a.credit ? frameType::fAck2 : frameType::fAck;
  f.a = st->id;
  f.data = draxo::PayloadBuffer::adopt(a.credit ? encodeAck2(a) : encodeAck(a));
  f.small = true;
  return f;
}

void Session::creditBlocked(const streamRef& st, time::MonoTime now) {
  // A zero blockedAt means not blocked. The first call only starts the clock, and a probe goes out
  // once creditProbeFirst has passed.
  if (st->blockedAt == time::MonoTime{}) {
    st->blockedAt = now;
    st->probeEvery = creditProbeFirst;
    st->probeAt = now + creditProbeFirst;
    return;
  }
  if (now < st->probeAt) return;
  carrierRef c = pick(now, fCreditProbeSize, nullptr, true);
  // Leaves probeAt in the past, so the next call tries again at once and the interval does not
  // grow.
  if (!c) return;
  outFrame f;
  f.t = frameType::fCreditProbe;
  f.a = st->id;
  crypto::Bytes body(4);
  crypto::storeBe32(body.data(), st->id);
  f.data = draxo::PayloadBuffer::adopt(std::move(body));
  f.small = true;
  c->enqueue(f);
  c->lastUse = now;
  copyControl(now, c, f);
  sessionStats::add(stats.creditProbes);
  st->probeEvery = std::min(2 * st->probeEvery, creditProbeMax);
  st->probeAt = now + st->probeEvery;
}

void Session::unblocked(const streamRef& st, time::MonoTime now) {
  if (st->blockedAt == time::MonoTime{}) return;
  const auto waited = static_cast<std::uint64_t>(std::max<std::int64_t>((now - st->blockedAt).count(), 0));
  sessionStats::add(stats.creditWaitNs, waited);
  sessionStats::raise(stats.creditWaitMaxNs, waited);
  st->blockedAt = {};
}

// Settles the receive side so that both ends agree on the session's byte count. With end of stream
// queued there is nothing left to settle; a known final count is charged here, and otherwise a
// zombie keeps counting late chunks until the count arrives.
void Session::creditRetired(const streamRef& st, time::MonoTime now) {
  if (!credit || !st || st->ctrl) return;
  starved.remove(st);
  grantedOut -= std::min(grantedOut, st->granted());
  if (!st->eofQueued) {
    if (st->peerFinalKnown) {
      if (!validFinal(st->rcvd, st->edge, st->peerFinal)) {
        failCredit(ErrProtocol());
      } else {
        sRcvd += st->peerFinal - st->rcvd;
      }
    } else {
      zombie z;
      z.rcvd = st->rcvd;
      z.edge = st->edge;
      z.recvNext = st->recvNext;
      z.at = now;
      for (const auto& [seq, data] : st->ooo) z.seen.insert(z.seen.end(), seq);
      addZombie(st->id, std::move(z));
    }
  }
  // Without an acknowledged FIN the peer may not know how much was sent, so the total is queued
  // for it.
  if (!st->finAcked) finals.push_back(finalMsg{st->id, st->sentU});
}

void Session::addZombie(std::uint32_t id, zombie z) {
  if (auto it = zombies.find(id); it != zombies.end()) {
    it->second = std::move(z);
    return;
  }
  if (zombies.size() >= zombieLimit) {
    failCredit(errCreditSettlement());
    return;
  }
  // Fewer than zombieLimit zombies exist at this point, so an order list this long must hold stale
  // ids; dropping them bounds its length.
  if (zombieOrder.size() > zombieLimit - 1) {
    std::erase_if(zombieOrder, [this](std::uint32_t zid) { return zombies.count(zid) == 0; });
  }
  zombieOrder.push_back(id);
  zombies.emplace(id, std::move(z));
}

runtime::Error Session::zombieChunk(std::uint32_t id, std::uint32_t seq, std::int64_t n) {
  auto it = zombies.find(id);
  if (it == zombies.end()) return {};
  zombie& z = it->second;
  // Chunks already counted are ignored, so a repeat is not charged twice. Past this test seq is at
  // least recvNext, and the distance below cannot wrap.
  if (seq < z.recvNext || z.seen.count(seq) > 0) return {};
  const auto un = static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0));
  const bool ahead = seq - z.recvNext <= maxAhead;
  const bool streamOK = z.edge >= z.rcvd && z.edge - z.rcvd >= un;
  const bool sessionOK = sEdgeAdv >= sRcvd && sEdgeAdv - sRcvd >= un;
  if (!ahead || !streamOK || !sessionOK) {
    sessionStats::add(stats.creditViolations);
    return protocolErrorWith("a chunk of an ended stream beyond its credit");
  }
  // A full set still admits the next expected chunk, since that one drains straight out again.
  if (seq != z.recvNext && z.seen.size() >= zombieSeenMax) return {};
  z.seen.insert(seq);
  z.rcvd += un;
  sRcvd += un;
  // Moves over the run that has become contiguous: with recvNext 5 and 6 and 7 seen, chunk 5 takes
  // recvNext to 8 and empties the set.
  for (auto at = z.seen.begin(); at != z.seen.end() && *at == z.recvNext; at = z.seen.erase(at)) ++z.recvNext;
  return {};
}

runtime::Error Session::onFinal(std::uint32_t id, std::uint64_t n) {
  if (!credit) return protocolErrorWith("a final count without credit flow control");
  if (id != 0) {
    if (auto it = streams.find(id); it != streams.end()) {
      stream& st = *it->second;
      if (!validFinal(st.rcvd, st.edge, n)) return protocolErrorWith("a final count that does not fit the stream");
      if (st.peerFinalKnown && st.peerFinal != n) return protocolErrorWith("a second, different final count");
      // Only recorded while the stream lives; creditRetired adds any missing bytes to sRcvd.
      st.peerFinal = n;
      st.peerFinalKnown = true;
      return {};
    }
  }
  auto it = zombies.find(id);
  // A count for an id that is neither live nor a zombie is no error, so a repeated one is
  // harmless.
  if (it == zombies.end()) return {};
  const zombie& z = it->second;
  if (!validFinal(z.rcvd, z.edge, n)) return protocolErrorWith("a final count that does not fit the ended stream");
  if (n > z.rcvd) {
    sRcvd += n - z.rcvd;
    sessAck = true;
  }
  zombies.erase(it);
  wake();
  return {};
}

void Session::sendFinals(std::vector<finalMsg> list) {
  if (list.empty()) return;
  rt.spawn(writeFinals(shared_from_this(), std::move(list)));
}

std::vector<finalMsg> Session::takeFinals() {
  std::vector<finalMsg> out;
  // The swap empties the queue, so each count is handed out once.
  out.swap(finals);
  return out;
}

void Session::creditScan(time::MonoTime now) {
  std::int64_t active = 0;
  std::uint64_t idle = 0;
  for (const auto& [sid, st] : streams) {
    if (st->ctrl) continue;
    const bool recent = st->lastDataAt != time::MonoTime{} && now - st->lastDataAt < activeWithin;
    st->countedActive = recent || st->readyHeld.load(std::memory_order_acquire) > 0;
    if (st->countedActive) {
      ++active;
    } else if (credit && st->rcvd > 0) {
      // Credit promised to a quiet stream is summed here, and committed leaves it out, which frees
      // that budget for active streams.
      idle += st->granted();
    }
  }
  activeRecv.store(active, std::memory_order_release);
  if (credit) idleOut = static_cast<std::int64_t>(std::min<std::uint64_t>(idle, INT64_MAX));
  while (!zombieOrder.empty() && zombies.count(zombieOrder.front()) == 0) zombieOrder.pop_front();
}

void Session::failCredit(runtime::Error e) {
  // The first error wins; later ones post nothing.
  if (creditErr) return;
  creditErr = e;
  // The caller holds the session mutex, which ending the session takes.
  std::weak_ptr<Session> weak = weak_from_this();
  rt.post([weak, e] {
    if (auto s = weak.lock()) s->fail(e);
  });
}

}  // namespace korvel::core::draxo2
