#pragma once

#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

struct carrier;

// How long a carrier counts as in use after the scheduler last placed data or a datagram
// on it.
inline constexpr time::Duration inUseWindow = std::chrono::seconds(1);

// The carrier carried scheduled data (a chunk, a copy, an acknowledgement, a FIN, a fired
// probe) or a datagram within the last second. Called with the session mutex held.
bool inUse(const carrier& c, time::MonoTime now);

}  // namespace korvel::core::draxo2
