#pragma once

// The prober of a dual-stack endpoint's family health: every 5 s it asks whether the family
// that is out is due for a probe, and runs the probe within its own task, so probes never
// overlap. It runs until its token ends.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/pools/family/family_health.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace korvel::core::pools {

inline constexpr time::Duration familyProbeTick = std::chrono::seconds(5);

// Dials the address alone (reporting it to the health record as any dial does), closes what
// it opened and answers the dial's error.
using familyProbeFunc = std::function<asio::awaitable<runtime::Error>(runtime::CancelToken, std::string address)>;

asio::awaitable<void> runProbes(runtime::Runtime& rt, runtime::CancelToken ctx, std::shared_ptr<familyHealth> health,
                                familyProbeFunc probe);

}  // namespace korvel::core::pools
