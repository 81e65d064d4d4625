#pragma once

// The port a speed-test point's address must name: 19443, or the environment's
// KORVEL_SPEED_POINT_PORT (a test world's point listens elsewhere). Both users of the
// leased points (the speed test and the best-location download) read it here.

namespace korvel::app {

inline constexpr const char* kSpeedPointPortVariable = "KORVEL_SPEED_POINT_PORT";
inline constexpr int kDefaultSpeedPointPort = 19443;

// Read at each call; a value that is not a port gives the default.
int acceptedSpeedPointPort();

}  // namespace korvel::app
