#include <cstring>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/wire/frame2.h"

namespace korvel::core::draxo2 {
namespace {

// The position of c in the ranking, or -1.
int rankOf(const ranking& r, const carrier* c) {
  for (std::size_t i = 0; i < r.cars.size(); ++i) {
    if (r.cars[i].get() == c) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void Session::sendDatagram(const std::shared_ptr<assoc>& a, draxo::PayloadBuffer b) {
  const rankingRef r = ranking.load();
  if (!r || r->empty()) {
    sessionStats::add(stats.dgramNoCarrier);
    return;
  }
  const std::uint32_t seq = a->sendSeq.fetch_add(1, std::memory_order_relaxed);
  if (seq == 0xffffffffu) a->seqWrapped.store(true, std::memory_order_relaxed);

  // The first ranked carrier, unless the previous one is still ranked and not worse by
  // more than the stickiness margin.
  std::size_t pick = 0;
  if (carrier* prev = a->last.load(std::memory_order_relaxed); prev && prev != r->cars[0].get()) {
    const int at = rankOf(*r, prev);
    if (at > 0 && static_cast<std::size_t>(at) < r->scores.size() &&
        r->scores[at] <= r->scores[0] + carrierStickiness)
      pick = static_cast<std::size_t>(at);
  }
  const carrierRef& chosen = r->cars[pick];
  a->last.store(chosen.get(), std::memory_order_relaxed);

  const bool latency = a->latency || (seq < dupFirst && !a->seqWrapped.load(std::memory_order_relaxed));
  if (latency) interactiveAt.store(nowNanos(), std::memory_order_relaxed);

  outFrame f;
  f.t = frameType::fDgram;
  f.a = a->id;
  f.b = seq;
  f.c = gen;
  f.data = std::move(b);
  f.expires = now() + (latency ? latencyTTL : bulkTTL);
  f.small = true;
  f.latency = latency;
  const std::int64_t size = f.size();
  sessionStats::add(stats.bytesOut, static_cast<std::uint64_t>(size));

  const bool copy = cfg.Duplicate && latency && f.data.size() <= dupMax && r->size() >= 2 &&
                    lim.has("dgram-dup") && pick < r->risky.size() && r->risky[pick];
  // The copy shares the payload and the queue entry's value.
  std::optional<outFrame> second;
  if (copy) second = f;
  (void)chosen->enqueue(std::move(f));
  chosen->dgramAt.store(nowNanos(), std::memory_order_relaxed);
  if (!copy) return;

  if (!dupAllowed(size)) {
    sessionStats::add(stats.dupSkipped);
    return;
  }
  const carrierRef& other = r->cars[pick == 0 ? 1 : 0];
  sessionStats::add(stats.dupBytes, static_cast<std::uint64_t>(size));
  sessionStats::add(stats.dupDatagrams);
  (void)other->enqueue(std::move(*second));
  other->dgramAt.store(nowNanos(), std::memory_order_relaxed);
}

void Session::onDatagram(crypto::ByteView p) {
  // The frame reader has bounded the body; shorter than its fields it names no datagram.
  if (p.size() < dgramFields) return;
  const std::uint32_t assocID = u32(p, 0);
  const std::uint32_t seq = u32(p, 4);
  std::shared_ptr<assoc> a;
  {
    std::shared_lock lock(amu);
    auto it = assocs.find(assocID);
    if (it == assocs.end()) return;
    a = it->second;
  }
  if (a->latency) interactiveAt.store(nowNanos(), std::memory_order_relaxed);
  {
    std::lock_guard lock(a->mu);
    if (a->dedup.seen(seq)) {
      sessionStats::add(stats.dupDropped);
      return;
    }
  }
  std::vector<std::byte> data(p.size() - dgramFields);
  if (!data.empty()) std::memcpy(data.data(), p.data() + dgramFields, data.size());
  a->push(std::move(data));
}

}  // namespace korvel::core::draxo2
