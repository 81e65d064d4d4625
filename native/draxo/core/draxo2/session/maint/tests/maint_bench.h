#pragma once

// A session record on virtual time for the maintenance tests: carriers and streams made by
// hand and entered in the session, no tasks started, so a test sets the path state, runs
// one maintenance step under the session mutex and reads what changed and what was queued.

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

inline Limits maintLimits() {
  Limits lim;
  lim.MaxChunk = MaxChunk;
  lim.MaxDatagram = MaxDatagram;
  lim.StreamWindow = 4 << 20;
  lim.ConnectionWindow = 8 << 20;
  lim.MaxFlows = 64;
  lim.IdleProbe = 15s;
  lim.UDPIdle = 60s;
  return lim;
}

inline Config maintConfig() {
  // The session's defaults, as newSession fills them in.
  Config cfg;
  cfg.ProbeInterval = 100ms;
  cfg.FinTimeout = 30s;
  cfg.HalfClosedIdle = 60s;
  cfg.EvictIdle = 10s;
  cfg.EvictOpenIdle = 600s;
  return cfg;
}

struct MaintBench {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<Session> s;
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::uint32_t ids = 0;

  explicit MaintBench(Limits lim = maintLimits(), Config cfg = maintConfig()) {
    auto sink = lines;
    cfg.Logf = [sink](const std::string& line) { sink->push_back(line); };
    s = std::make_shared<Session>(rt, sessionID{0xab, 0xcd, 0x01, 0x02}, 1, std::move(lim), std::move(cfg));
    s->initCredit();
    std::lock_guard lock(s->mu);
    s->ctrl = newStream(s, 0);
    s->streams[0] = s->ctrl;
  }
  ~MaintBench() {
    // Streams, chunks and carriers refer back to the session and to each other.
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
    s->carriers.clear();
    s->reserved = s->keep = s->light = nullptr;
    s->ranking.store(nullptr);
    s->assocs.clear();
  }
  static void clearStream(stream& st) {
    st.unacked.clear();
    st.rtxq.clear();
    st.pinned = nullptr;
    st.finCar = nullptr;
  }

  time::MonoTime now() const { return clock.now(); }
  void advance(time::Duration d) { clock.advance(d); }

  // A carrier entered in the session's list, heard now, with a first round-trip sample
  // when given.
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

  // A chunk of the stream in flight on c, queued at `sentAt` and written at `wroteAt`
  // (none: not written), with the given time-out; appended to the stream's unacked list.
  chunkRef inflight(const streamRef& st, const carrierRef& c, time::MonoTime sentAt, time::Duration rto,
                    std::optional<time::MonoTime> wroteAt = std::nullopt, std::size_t size = 1000) {
    auto ch = std::make_shared<chunk>();
    ch->seq = st->una + static_cast<std::uint32_t>(st->unacked.size());
    ch->data = draxo::PayloadBuffer::copyOf(crypto::Bytes(size, 0x33));
    ch->car = c;
    ch->sentAt = sentAt;
    ch->rto = rto;
    ch->deadline = sentAt + rto;
    ch->inflight = true;
    ch->on.store(c.get());
    if (wroteAt) ch->wrote.store(s->nanosAt(*wroteAt));
    st->unacked.push_back(ch);
    st->unackedB += static_cast<std::int64_t>(size);
    st->nextSeq = ch->seq + 1;
    c->inflight += static_cast<std::int64_t>(size);
    std::lock_guard lock(s->mu);
    s->unackSet.add(st);
    return ch;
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

  // Streams the test took out of the table but that still need their links cut.
  std::vector<streamRef> extra;
};

}  // namespace korvel::core::draxo2::testing
