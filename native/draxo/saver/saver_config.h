#pragma once

// The battery saver's fixed settings.

#include "lib/time/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace korvel::core::saver {

struct SaverConfig {
  // Idle time before a park, and the least time from an unpark (or the start) to the next.
  time::Duration parkAfter = std::chrono::seconds(60);
  // At most this many bytes in the idle window still count as idle.
  std::uint64_t idleBytes = 16384;
  // Bytes per wake window above which traffic wakes the carriers (two windows in a row).
  std::uint64_t wakeBytes = 524288;
  time::Duration wakeWindow = std::chrono::milliseconds(1500);
  // More flows than this on the kept carriers wakes them.
  std::size_t wakeFlows = 24;
  // Period of the idle check.
  time::Duration check = std::chrono::seconds(15);
};

// The configuration above; `check` is a quarter of `parkAfter`, at most 15 s and at least 1 ms.
SaverConfig currentSaverConfig();
// `check` for a given `parkAfter`.
time::Duration checkPeriod(time::Duration parkAfter);

}  // namespace korvel::core::saver
