#pragma once

// A session record on virtual time for the scheduler's tests: carriers and streams made by
// hand and entered in the session, no tasks started, so a test sets the path estimates,
// runs one scheduling step under the session mutex and reads what was queued where.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2::testing {

using namespace std::chrono_literals;

inline Limits benchLimits(std::vector<std::string> features = {}) {
  Limits lim;
  lim.Features = std::move(features);
  lim.MaxChunk = MaxChunk;
  lim.MaxDatagram = MaxDatagram;
  lim.StreamWindow = 4 << 20;
  lim.ConnectionWindow = 8 << 20;
  lim.IdleProbe = 15s;
  lim.UDPIdle = 60s;
  return lim;
}

inline Config benchConfig() {
  Config cfg;
  cfg.ProbeInterval = 100ms;
  return cfg;
}

// A chunk frame of the given accounted size (at least 28 bytes), carrying no chunk.
inline outFrame bigChunkFrame(std::int64_t size, std::uint32_t stream = 99) {
  outFrame f;
  f.t = frameType::fChunk;
  f.a = stream;
  f.data = draxo::PayloadBuffer::copyOf(crypto::Bytes(static_cast<std::size_t>(size - frameOverhead), 0x17));
  return f;
}

struct SchedBench {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<Session> s;
  std::uint32_t ids = 0;

  explicit SchedBench(Limits lim = benchLimits(), Config cfg = benchConfig()) {
    s = std::make_shared<Session>(rt, sessionID{}, 1, std::move(lim), std::move(cfg));
    s->initCredit();
    std::lock_guard lock(s->mu);
    s->ctrl = newStream(s, 0);
    s->streams[0] = s->ctrl;
  }
  ~SchedBench() {
    // Streams and chunks refer back to the session and to carriers: break the cycles.
    std::lock_guard lock(s->mu);
    for (auto& [id, st] : s->streams) {
      st->unacked.clear();
      st->rtxq.clear();
      st->pinned = nullptr;
      st->finCar = nullptr;
    }
    s->streams.clear();
    s->ctrl = nullptr;
    s->sendSet.clear();
    s->ackSet.clear();
    s->unackSet.clear();
    s->ackWatch.clear();
    s->starved.clear();
    // Queued frames hold chunks, and chunks their carrier.
    for (auto& c : s->carriers) c->dropQueued();
    s->carriers.clear();
    s->reserved = s->keep = s->light = nullptr;
  }

  time::MonoTime now() const { return clock.now(); }

  // A carrier entered in the session's list, with a first round-trip sample when given
  // (its score is then that round trip while nothing is queued or in flight).
  carrierRef join(time::Duration rtt = {}, bool standby = false) {
    const std::uint32_t id = ++ids;
    auto c = newCarrier(*s, id, nullptr, "c" + std::to_string(id), standby);
    if (rtt > time::Duration::zero()) c->sample(rtt);
    std::lock_guard lock(s->mu);
    s->carriers.push_back(c);
    return c;
  }

  // Makes the carrier owe bytes in flight since `since`, heard last then too.
  void owe(const carrierRef& c, time::MonoTime since, std::int64_t inflight = 1000) {
    c->inflight = inflight;
    c->oweSince = since;
    c->lastRecv.store(s->nanosAt(since));
  }

  streamRef open(std::uint32_t id) {
    auto st = newStream(s, id);
    std::lock_guard lock(s->mu);
    s->streams[id] = st;
    return st;
  }

  // Queues n bytes on the stream's pending list, as Write does, in buffers of at most MaxChunk bytes.
  static void write(const streamRef& st, std::size_t n, std::size_t bufferSize = MaxChunk) {
    std::lock_guard lock(st->mu);
    while (n > 0) {
      const std::size_t k = std::min(n, bufferSize);
      st->pending.push_back(draxo::PayloadBuffer::copyOf(crypto::Bytes(k, 0x42)));
      st->pendingB += static_cast<std::int64_t>(k);
      st->sendHeld.fetch_add(static_cast<std::int64_t>(k));
      n -= k;
    }
  }

  // Everything queued on a carrier, in the order its writer would take it.
  static std::vector<outFrame> drain(const carrierRef& c) {
    std::vector<outFrame> all, batch;
    while (true) {
      c->take(batch);
      if (batch.empty()) break;
      all.insert(all.end(), batch.begin(), batch.end());
      std::lock_guard lock(c->qmu);
      c->inWrite.store(0);
      c->qSmall = 0;
    }
    return all;
  }

  static std::vector<outFrame> chunksOn(const carrierRef& c) {
    std::vector<outFrame> out;
    for (auto& f : drain(c)) {
      if (f.t == frameType::fChunk) out.push_back(f);
    }
    return out;
  }
};

}  // namespace korvel::core::draxo2::testing
