#pragma once

#include <cstdint>
#include <optional>

#include "lib/time/clock.h"

namespace korvel::core::draxo {

// What a receiver's reader takes per round trip, for sizing its receive window to the path
// as TCP's receive-buffer auto-tuning does: a window that the reader empties within a round
// trip holds the sender back, and one of twice what the reader takes per round trip does
// not, while leaving a slower reader's window where it is. Both ends of a session use it.
class WindowMeter {
 public:
  // After `consumed` bytes in all at `now`: once the epoch is at least one round trip long,
  // twice what was consumed per round trip over it (and the next epoch begins); none before.
  std::optional<std::uint64_t> measure(std::uint64_t consumed, time::MonoTime now, time::Duration rtt);

 private:
  std::uint64_t _epochConsumed = 0;
  time::MonoTime _epochAt{};
};

}  // namespace korvel::core::draxo
