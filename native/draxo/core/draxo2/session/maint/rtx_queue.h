#pragma once

#include <algorithm>
#include <vector>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/chunk.h"

namespace korvel::core::draxo2 {

// Puts a chunk into a retransmission queue kept in ascending sequence order; a chunk
// already queued is not queued twice.
inline void queueRetransmit(std::vector<chunkRef>& rtxq, const chunkRef& c) {
  auto at = std::lower_bound(rtxq.begin(), rtxq.end(), c->seq,
                             [](const chunkRef& q, std::uint32_t seq) { return q->seq < seq; });
  if (at != rtxq.end() && *at == c) return;
  rtxq.insert(at, c);
}

// Takes n payload bytes off a carrier's count in flight, never below 0.
inline void takeInflight(carrier& car, std::int64_t n) {
  car.inflight = std::max<std::int64_t>(0, car.inflight - n);
}

}  // namespace korvel::core::draxo2
