/*
 * Answers when a chunk was written, falling back to its send time while no write is recorded, and
 * detaches it from its carrier.
 */
#include "native/draxo/core/draxo2/session/chunk.h"

#include <algorithm>

#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

time::MonoTime chunk::wroteAt(const Session& s) const {
  const std::int64_t w = wrote.load(std::memory_order_acquire);
  return w == 0 ? sentAt : s.monoAt(w);
}

void chunk::unset() {
  inflight = false;
  on.store(nullptr, std::memory_order_release);
  if (copyOf) {
    // Must precede the reset, which also keeps a repeated call from subtracting twice.
    copyOf->recoveryB = std::max<std::int64_t>(0, copyOf->recoveryB - static_cast<std::int64_t>(size()));
    copyOf.reset();
  }
}

}  // namespace korvel::core::draxo2
