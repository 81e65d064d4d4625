/*
 * Compares each traffic sample with the previous one to measure speed, raise the speed-cap offer
 * once and ask for a redraw when usage crosses the offer threshold.
 */
#include "app/pages/home/model/free_traffic_baseline.h"

#include <algorithm>

#include "app/features/free_tier/free_offer_rules.h"

namespace korvel::app {

FreeTrafficStep FreeTrafficBaseline::take(const FreeTrafficReading& reading, std::int64_t capMbps) {
  FreeTrafficStep step;
  const std::int64_t rx = reading.rxBytes;
  const std::int64_t total = reading.rxBytes + reading.txBytes;
  // A total below the last one means the counters went back, so no speed is measured.
  if (lastSampleAt && total >= lastTotalBytes) {
    const std::int64_t elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.at - *lastSampleAt).count();
    const std::int64_t delta = total - lastTotalBytes;
    if (elapsedMs >= kMinSpanMs && delta >= 1) {
      const std::int64_t rxDelta = rx < lastRxBytes ? delta : rx - lastRxBytes;
      const std::int64_t moved = std::max(rxDelta, delta);
      // Bytes over milliseconds become megabits per second: 12,500,000 bytes in 1000 ms give 100.
      const double mbps = static_cast<double>(moved) * 8.0 / (static_cast<double>(elapsedMs) * 1000.0);
      step.mbps = mbps;
      const bool burst = elapsedMs <= kBurstSpanMs && delta >= kBurstBytes;
      if ((mbps >= static_cast<double>(capMbps) * kCapShare || burst) && !speedCapShown) {
        speedCapShown = true;
        step.speedCapRaised = true;
        step.redraw = true;
      }
    }
  }
  if (total > sessionBytes) {
    if (sessionBytes < kFreeUsageOfferBytes && total >= kFreeUsageOfferBytes) step.redraw = true;
    sessionBytes = total;
  }
  // The baseline moves even when no speed was measured, so the next span starts at this sample.
  lastRxBytes = rx;
  lastTotalBytes = total;
  lastSampleAt = reading.at;
  return step;
}

}  // namespace korvel::app
