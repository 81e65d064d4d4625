#pragma once

// The battery saver's settings: fixed, but for the idle time before a park, which the
// environment may set.

#include "lib/time/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// The environment variable that sets `parkAfter` in whole milliseconds (1 to kMaxParkAfterMs);
// unset or anything else keeps the default. Test worlds use it for a short idle time.
inline constexpr const char* kParkAfterSetting = "KORVEL_DRAXO_SAVER_PARK_AFTER_MS";
inline constexpr std::uint64_t kMaxParkAfterMs = 3600000;

// The configuration above with the park delay of the environment; `check` is a quarter of
// `parkAfter`, at most 15 s and at least 1 ms.
SaverConfig currentSaverConfig();
// The same for a given setting text (none: unset).
SaverConfig saverConfigFor(std::optional<std::string_view> parkAfterMs);
// `check` for a given `parkAfter`.
time::Duration checkPeriod(time::Duration parkAfter);

}  // namespace korvel::core::saver
