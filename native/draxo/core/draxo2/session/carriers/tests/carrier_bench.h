#pragma once

// A session record on virtual time with carriers made by hand: nothing runs until a test
// starts a carrier's task, so the queue and the estimates can be driven step by step.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2::testing {

using namespace std::chrono_literals;

inline draxo::PayloadBuffer payload(std::size_t n, std::uint8_t fill = 0x5a) {
  return draxo::PayloadBuffer::copyOf(crypto::Bytes(n, fill));
}

// A frame of the given type whose accounted size is `size` (at least 28).
inline outFrame frameOf(frameType t, std::int64_t size, std::uint32_t a = 1) {
  outFrame f;
  f.t = t;
  f.a = a;
  f.data = payload(static_cast<std::size_t>(size - frameOverhead));
  f.small = t != frameType::fChunk;
  return f;
}

inline outFrame ackFor(std::uint32_t stream, std::int64_t size) { return frameOf(frameType::fAck, size, stream); }

inline outFrame latencyDgram(std::int64_t size) {
  outFrame f = frameOf(frameType::fDgram, size, 9);
  f.latency = true;
  return f;
}

struct CarrierBench {
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<Session> s;

  CarrierBench() {
    Config cfg;
    cfg.ProbeInterval = 100ms;
    s = std::make_shared<Session>(rt, sessionID{}, 1, Limits{}, cfg);
  }

  // A carrier of the session that is not started (no tasks, a pipe end that nobody reads).
  std::shared_ptr<carrier> make(std::shared_ptr<runtime::Conn> conn = nullptr, bool standby = false) {
    const std::uint32_t id = ++ids;
    return newCarrier(*s, id, std::move(conn), "c" + std::to_string(id), standby);
  }
  // The same, entered in the session's carrier list.
  std::shared_ptr<carrier> join(bool standby = false) {
    auto c = make(nullptr, standby);
    std::lock_guard lock(s->mu);
    s->carriers.push_back(c);
    return c;
  }

  std::uint32_t ids = 0;
};

}  // namespace korvel::core::draxo2::testing
