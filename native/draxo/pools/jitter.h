#pragma once

// The spread of waits that many tasks start at once: a duration scaled by a random factor
// between 0.75 and 1.25.

#include "lib/crypto/random_source.h"
#include "lib/time/clock.h"

namespace korvel::core::pools {

// d - d/4 + r with r uniform in [0, d/2] nanoseconds; d itself when 0 or below.
time::Duration jittered(time::Duration d, crypto::RandomSource& random);

}  // namespace korvel::core::pools
