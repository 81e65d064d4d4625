// Carriers joining and leaving the session: join, loss, retirement and the evacuation of
// a carrier's outstanding work.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

namespace {

using namespace std::chrono_literals;

// How long a retired carrier keeps draining before it is dropped.
constexpr time::Duration retireAfter = 1s;

}  // namespace

runtime::Result<carrierRef> Session::addCarrierRole(std::shared_ptr<runtime::Conn> rwc, std::string name,
                                                    bool standby) {
  carrierRef c;
  int regular = 0;
  {
    std::lock_guard lock(mu);
    if (done.token.isDone()) return Err();
    c = newCarrier(*this, carrierID + 1, std::move(rwc), std::move(name), standby);
    ++carrierID;
    if (standby) {
      time::Duration least = c->minrtt > time::Duration::zero() ? c->minrtt : time::Duration::zero();
      for (const auto& other : carriers) {
        if (other->minrtt > time::Duration::zero() && (least == time::Duration::zero() || other->minrtt < least)) {
          least = other->minrtt;
        }
      }
      c->minrtt = least;
      if (least > time::Duration::zero()) {
        c->srtt = least * 5 / 4;
        c->rttvar = least / 4;
      }
    }
    carriers.push_back(c);
    regular = regularLocked();
  }
  sessionStats::add(stats.carrierJoins);
  rt.spawn(carrier::writer(c));
  rt.spawn(carrier::reader(c));
  wake();
  if (onCarriers) onCarriers(regular);
  return c;
}

void Session::carrierLost(const carrierRef& c, runtime::Error e) {
  if (!c) return;
  int regular = 0;
  {
    std::lock_guard lock(mu);
    if (c->dead) {
      c->close();
      return;
    }
    c->dead = true;
    carriers.erase(std::remove(carriers.begin(), carriers.end(), c), carriers.end());
    const std::uint64_t sent = c->sentBytes.load(std::memory_order_relaxed);
    if (lost.list.size() < maxLostCarriers) {
      lost.list.push_back({c->id, sent});
    } else {
      ++lost.more;
      lost.moreSent += sent;
    }
    const time::MonoTime t = now();
    evacuate(c, t);
    regular = regularLocked();
    publishRanking(t);
  }
  c->close();
  sessionStats::add(stats.carrierLosses);
  logf("draxo2: carrier " + std::to_string(c->id) + " lost (" + std::to_string(regular) +
       " left): " + std::string(errCategory(e)));
  wake();
  if (onCarriers) onCarriers(regular);
}

void Session::retire(const carrierRef& c) {
  if (!c) return;
  {
    std::lock_guard lock(mu);
    if (c->dead || c->draining) return;
    c->draining = true;
    const time::MonoTime t = now();
    evacuate(c, t);
    publishRanking(t);
  }
  const std::uint8_t reason[2] = {0, 0};
  queueSmall(c, frameType::fBye, reason);
  std::weak_ptr<Session> weak = weak_from_this();
  rt.scheduleAt(now() + retireAfter, [weak, c] {
    if (auto s = weak.lock()) s->carrierLost(c, errRetired());
  });
  wake();
}

bool Session::queueSmall(const carrierRef& c, frameType t, crypto::ByteView body, std::uint32_t a) {
  outFrame f;
  f.t = t;
  f.a = a;
  f.data = draxo::PayloadBuffer::copyOf(body);
  f.small = true;
  return c->enqueue(std::move(f));
}

void Session::evacuate(const carrierRef& c, time::MonoTime now) {
  // Work in flight on c goes back to its streams' retransmission queues; streams pinned to
  // c are moved off it whole.
  for (const auto& st : unackSet.snapshot()) {
    if (st->pinned == c) {
      resume(st, now, c);
      continue;
    }
    std::vector<chunkRef> back;
    for (const auto& ch : st->unacked) {
      if (!ch || !ch->inflight || ch->car != c) continue;
      ch->unset();
      c->inflight = std::max<std::int64_t>(0, c->inflight - static_cast<std::int64_t>(ch->size()));
      back.push_back(ch);
    }
    if (!back.empty()) {
      // Both lists ascend: merge, so rtxq stays in sequence order and holds a chunk once.
      std::vector<chunkRef> merged;
      merged.reserve(st->rtxq.size() + back.size());
      std::merge(st->rtxq.begin(), st->rtxq.end(), back.begin(), back.end(), std::back_inserter(merged),
                 [](const chunkRef& x, const chunkRef& y) { return x->seq < y->seq; });
      merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
      st->rtxq = std::move(merged);
    }
    if (!st->rtxq.empty()) sendSet.add(st);
  }
  for (const auto& [sid, st] : streams) {
    if (st->pinned == c) {
      st->pinned = nullptr;
      if (!st->removed && c->homes > 0) --c->homes;
    }
    // An end mark that went out on c and is not acknowledged is sent again elsewhere at
    // once, so the stream never waits for the end-mark time-out.
    if (st->finSent && st->finCar == c && !st->finAcked) {
      st->finSent = false;
      st->finCar = nullptr;
      sendSet.add(st);
    }
  }
}

}  // namespace korvel::core::draxo2
