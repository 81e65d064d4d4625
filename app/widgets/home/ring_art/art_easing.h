#pragma once

// The easing the ring art shares: smoothstep, x·x·(3 − 2x).

namespace korvel::app {

constexpr double artSmooth(double x) { return x * x * (3 - 2 * x); }

}  // namespace korvel::app
