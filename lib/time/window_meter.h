#pragma once

#include <cstdint>
#include <optional>

#include "lib/time/clock.h"

namespace korvel::time {

// What a receiver's reader takes per round trip, for sizing its receive window to the path
// as TCP's receive-buffer auto-tuning does: a window that the reader empties within a round
// trip holds the sender back, and one of twice what the reader takes per round trip does
// not, while leaving a slower reader's window where it is. The tunnel's sessions and the
// SSH channels both size their windows with it.
class WindowMeter {
 public:
  // After `consumed` bytes in all at `now`: once the epoch is at least one round trip long,
  // twice what was consumed per round trip over it (and the next epoch begins); none before.
  std::optional<std::uint64_t> measure(std::uint64_t consumed, MonoTime now, Duration rtt);
  // Forgets the epoch: the next measure starts a new one.
  void restart() { _epochAt = MonoTime{}; }

 private:
  std::uint64_t _epochConsumed = 0;
  MonoTime _epochAt{};
};

}  // namespace korvel::time
