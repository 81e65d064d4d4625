#pragma once

// VelocityTracker: how fast a pointer was moving, from its recent positions.
//
//   VelocityTracker tracker;
//   tracker.addPosition(event.timeStamp, event.localPosition);   // each down and move
//   auto estimate = tracker.getVelocityEstimate(up.timeStamp);   // at the lift-off
//
// The estimate fits a quadratic x(t), y(t) by least squares to the samples of the last
// 100 ms (at most 20) and takes its slope at the newest sample. Samples separated by a
// pause of more than 40 ms do not count together (the finger stopped), and a lift-off more
// than 40 ms after the last movement has no velocity.

#include <array>
#include <cstddef>
#include <optional>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/foundation/offset.h"

namespace korvel::toolkit::ui {

// A speed and direction in logical pixels per second.
struct Velocity {
  Offset pixelsPerSecond;

  static constexpr Velocity zero() { return {}; }
  // The same direction with the speed brought into [minValue, maxValue] (zero stays zero).
  Velocity clampMagnitude(double minValue, double maxValue) const;

  bool operator==(const Velocity&) const = default;
};

struct VelocityEstimate {
  Offset pixelsPerSecond;
  // How well the fit follows the samples, 0..1.
  double confidence = 0.0;
  // From the oldest to the newest sample used.
  time::Duration duration{};
  // Displacement from the oldest to the newest sample used.
  Offset offset;
};

class VelocityTracker {
 public:
  static constexpr time::Duration kHorizon = std::chrono::milliseconds(100);
  static constexpr time::Duration kAssumePointerStopped = std::chrono::milliseconds(40);
  static constexpr std::size_t kHistorySize = 20;

  void addPosition(time::MonoTime at, Offset position);
  // Nothing without samples. `now` (a lift-off's time stamp) answers zero velocity when
  // the pointer has been still for longer than kAssumePointerStopped.
  std::optional<VelocityEstimate> getVelocityEstimate(std::optional<time::MonoTime> now = std::nullopt) const;
  // The estimate's velocity, zero without one.
  Velocity getVelocity(std::optional<time::MonoTime> now = std::nullopt) const;
  void reset() { _count = 0; }

 private:
  struct Sample {
    time::MonoTime at;
    Offset position;
  };

  std::array<Sample, kHistorySize> _samples{};
  std::size_t _newest = 0;  // index of the newest sample
  std::size_t _count = 0;
};

}  // namespace korvel::toolkit::ui
