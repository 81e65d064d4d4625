#pragma once

// The scheduler's tests run on the hand-made session record of core/tests/session_bench.h:
// a test sets the path estimates, runs one scheduling step under the session mutex and
// reads what was queued where.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/session/core/tests/session_bench.h"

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

// The scheduler's bench: the shared one with the scheduler's limits and configuration.
struct SchedBench : SessionBench {
  explicit SchedBench(Limits lim = benchLimits(), Config cfg = benchConfig())
      : SessionBench(std::move(lim), std::move(cfg)) {}

  static std::vector<outFrame> chunksOn(const carrierRef& c) { return framesOf(c, frameType::fChunk); }
};

}  // namespace korvel::core::draxo2::testing
