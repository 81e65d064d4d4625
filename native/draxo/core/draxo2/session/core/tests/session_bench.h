#pragma once

// A session record on virtual time with carriers and streams made by hand and entered in
// the session, and no task started: a test sets the path and stream state, runs one step
// under the session mutex and reads what changed and what was queued where. (The running
// session against a scripted peer is session_fixture.h.)

#include <algorithm>
#include <chrono>
#include <cstdint>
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

struct SessionBench {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<Session> s;
  // The session's log lines.
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::uint32_t ids = 0;
  // Streams the test took out of the table but that still need their links cut.
  std::vector<streamRef> extra;

  SessionBench(Limits lim, Config cfg, sessionID id = sessionID{}) {
    auto sink = lines;
    cfg.Logf = [sink](const std::string& line) { sink->push_back(line); };
    s = std::make_shared<Session>(rt, id, 1, std::move(lim), std::move(cfg));
    s->initCredit();
    std::lock_guard lock(s->mu);
    s->ctrl = newStream(s, 0);
    s->streams[0] = s->ctrl;
  }
  ~SessionBench() {
    // Streams, chunks, queued frames and carriers refer back to the session and to each
    // other: cut the links.
    std::lock_guard lock(s->mu);
    for (auto& [id, st] : s->streams) clearStream(*st);
    for (auto& st : extra) clearStream(*st);
    s->streams.clear();
    s->ctrl = nullptr;
    s->sendSet.clear();
    s->ackSet.clear();
    s->unackSet.clear();
    s->ackWatch.clear();
    s->starved.clear();
    for (auto& c : s->carriers) c->dropQueued();
    s->carriers.clear();
    s->reserved = s->keep = s->light = nullptr;
    s->ranking.store(nullptr);
    s->assocs.clear();
  }
  SessionBench(const SessionBench&) = delete;
  SessionBench& operator=(const SessionBench&) = delete;

  static void clearStream(stream& st) {
    st.unacked.clear();
    st.rtxq.clear();
    st.pinned = nullptr;
    st.finCar = nullptr;
  }

  time::MonoTime now() const { return clock.now(); }
  void advance(time::Duration d) { clock.advance(d); }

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

  void heardAt(const carrierRef& c, time::MonoTime t) { c->lastRecv.store(s->nanosAt(t)); }

  // Makes the carrier owe bytes in flight since `since`, heard last then too.
  void owe(const carrierRef& c, time::MonoTime since, std::int64_t inflight = 1000) {
    c->inflight = inflight;
    c->oweSince = since;
    heardAt(c, since);
  }

  streamRef open(std::uint32_t id) {
    auto st = newStream(s, id);
    std::lock_guard lock(s->mu);
    s->streams[id] = st;
    return st;
  }

  // Queues n bytes on the stream's pending list, as Write does, in buffers of at most
  // bufferSize bytes.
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
  static std::vector<outFrame> framesOf(const carrierRef& c, frameType t) {
    std::vector<outFrame> out;
    for (auto& f : drain(c)) {
      if (f.t == t) out.push_back(f);
    }
    return out;
  }
};

}  // namespace korvel::core::draxo2::testing
