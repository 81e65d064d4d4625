#pragma once

// Whether a flow dial that failed on one engine of a hybrid pool is worth a try on the
// other engine at once.

#include "lib/runtime/error.h"

#include <cstdint>

namespace korvel::core::pools {

// `streak` is the failing engine's run of dial failures, this one included when it counted;
// `primaryTimedOut` says the preferred engine ran out of its capped dial time;
// `stillAvailable` whether the failing engine can still carry flows.
//  - never for no error, a terminal refusal, or code 4;
//  - always after a capped primary ran out, or when the engine is gone;
//  - for failures that another engine can cure (a closed carrier, no room, draining, the
//    protocol 2 session lost, protocol 2 not offered or every carrier down, codes 8, 11, 12
//    and 15, an end of stream);
//  - code 9 (refused by the destination) only after 8 failures in a row;
//  - anything else after 3 in a row.
bool hybridRetryableOnPeer(const runtime::Error& err, std::uint32_t streak, bool primaryTimedOut,
                           bool stillAvailable);

}  // namespace korvel::core::pools
