#pragma once

// FreeTrafficBaseline: what the home page remembers of a free tunnel's traffic between two
// samples, and the speed-cap and usage checks each new sample runs against it.
//
//   FreeTrafficStep step = baseline.take({.rxBytes = rx, .txBytes = tx, .at = now}, capMbps);
//   if (step.speedCapRaised) track("free_speed_cap_upsell_shown", step.mbps);
//   if (step.redraw) redraw();

#include <cstdint>
#include <optional>

#include "lib/time/clock.h"

namespace korvel::app {

struct FreeTrafficReading {
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;
  time::WallTime at{};
};

struct FreeTrafficStep {
  // The speed-cap offer was raised by this sample (once while the page lives).
  bool speedCapRaised = false;
  // The speed measured since the last sample, when one was measured.
  std::optional<double> mbps;
  bool redraw = false;
};

struct FreeTrafficBaseline {
  // Two samples closer than this measure no speed.
  static constexpr std::int64_t kMinSpanMs = 1000;
  // A burst of this many bytes within kBurstSpanMs raises the offer whatever the speed.
  static constexpr std::int64_t kBurstBytes = 52428800;
  static constexpr std::int64_t kBurstSpanMs = 300000;
  // The share of the cap from which the tunnel counts as capped.
  static constexpr double kCapShare = 0.78;

  std::int64_t lastRxBytes = 0;
  std::int64_t lastTotalBytes = 0;
  std::optional<time::WallTime> lastSampleAt;
  // The largest total seen; never falls.
  std::int64_t sessionBytes = 0;
  // Never cleared once set.
  bool speedCapShown = false;

  // Runs the checks for the reading against the free rate `capMbps` and makes it the new
  // baseline.
  FreeTrafficStep take(const FreeTrafficReading& reading, std::int64_t capMbps);
};

}  // namespace korvel::app
