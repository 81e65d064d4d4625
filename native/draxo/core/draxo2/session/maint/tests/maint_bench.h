#pragma once

// The maintenance tests run on the hand-made session record of core/tests/session_bench.h:
// a test sets the path state, runs one maintenance step under the session mutex and reads
// what changed and what was queued.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/core/tests/session_bench.h"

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

// The maintenance bench: the shared one with maintenance's limits and configuration, and
// chunks put in flight by hand.
struct MaintBench : SessionBench {
  explicit MaintBench(Limits lim = maintLimits(), Config cfg = maintConfig())
      : SessionBench(std::move(lim), std::move(cfg), sessionID{0xab, 0xcd, 0x01, 0x02}) {}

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
};

}  // namespace korvel::core::draxo2::testing
