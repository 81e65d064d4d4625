// The scheduler's pass over the streams with something to send: control stream first,
// then interactive streams, then bulk ones, one step each per round, rounds repeating
// while some stream still sends. One step is a retransmission, a new chunk or the end mark.
#include <array>
#include <cstdint>
#include <vector>

#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/sched_constants.h"

namespace korvel::core::draxo2 {

void Session::data(time::MonoTime now) {
  std::vector<streamRef> order;
  order.reserve(sendSet.size());
  if (ctrl && sendSet.has(ctrl)) order.push_back(ctrl);
  for (const bool bulkGroup : {false, true}) {
    for (const auto& [id, st] : sendSet) {
      if (st == ctrl) continue;
      if (st->bulk.load(std::memory_order_relaxed) == bulkGroup) order.push_back(st);
    }
  }

  std::vector<streamRef> next;
  while (!order.empty()) {
    next.clear();
    for (const auto& st : order) {
      if (st->removed) {
        sendSet.remove(st);
        continue;
      }
      const auto [sent, more] = sendOne(st, now);
      if (!more) {
        sendSet.remove(st);
      } else if (sent) {
        next.push_back(st);
      }
    }
    order.swap(next);
  }
}

std::optional<std::int64_t> Session::peekNew(const streamRef& st) {
  std::lock_guard lock(st->mu);
  if (st->pending.empty()) return std::nullopt;
  auto k = static_cast<std::int64_t>(st->pending.front().size());
  if (!credit) {
    if (st->unackedB > 0 && k + st->unackedB > st->peerWin) return std::nullopt;
    return k;
  }
  k = st->creditFit(k);
  if (k == 0) return std::nullopt;
  return k;
}

std::pair<bool, bool> Session::sendOne(const streamRef& st, time::MonoTime now) {
  // 1. Retransmissions first.
  if (!st->rtxq.empty()) {
    const chunkRef c = st->rtxq.front();
    const std::uint32_t at = c->seq - st->una;
    const bool current = c->seq >= st->una && at < st->unacked.size() && st->unacked[at] == c;
    if (!current) {  // acknowledged or replaced meanwhile
      st->rtxq.erase(st->rtxq.begin());
      return {true, true};
    }
    carrierRef car = carrierFor(st, now, static_cast<std::int64_t>(c->size()), c->car);
    if (!car) return {false, true};
    st->rtxq.erase(st->rtxq.begin());
    c->rtx += 1;
    st->stats.retransmits += 1;
    sessionStats::add(stats.retransmits);
    transmit(st, c, car, now);
    return {true, true};
  }

  // 2. New data.
  if (const auto k = peekNew(st)) {
    carrierRef car = carrierFor(st, now, *k, nullptr);
    if (!car) return {false, true};
    const chunkRef c = st->popPending();
    if (!c) return {false, true};
    st->sentBytes += static_cast<std::int64_t>(c->size());
    transmit(st, c, car, now);
    unackSet.add(st);
    return {true, true};
  }

  // 3. The end mark, once nothing is pending.
  if (!st->hasPending()) {
    if (!st->finQueued && st->wantsFin()) {
      st->finQueued = true;
      st->finQAt = now;
      st->finSeq = st->nextSeq;
      unackSet.add(st);
    }
    if (!st->finQueued || st->finSent || st->finAcked) return {false, false};
    carrierRef car = carrierFor(st, now, finFrameRoom, st->finCar);
    if (!car) return {false, true};
    st->finSent = true;
    st->finAt = now;
    st->finCar = car;
    std::array<std::uint8_t, 8> body{};
    crypto::storeBe32(body.data(), st->id);
    crypto::storeBe32(body.data() + 4, st->finSeq);
    queueSmall(car, frameType::fFin, body, st->id);
    car->lastUse = now;
    return {true, false};
  }

  // 4. Pending data held back by the window or by credit.
  if (credit) creditBlocked(st, now);
  return {false, true};
}

}  // namespace korvel::core::draxo2
