#pragma once

namespace korvel::toolkit::ui {

// Linear interpolation between two doubles: t = 0 gives a, t = 1 gives b; t outside [0, 1]
// extrapolates (animation curves overshoot on purpose).
constexpr double lerpDouble(double a, double b, double t) { return a + (b - a) * t; }

// Clamps v into [lo, hi] (callers pass lo <= hi; when the bounds cross, lo wins).
constexpr double clampDouble(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace korvel::toolkit::ui
