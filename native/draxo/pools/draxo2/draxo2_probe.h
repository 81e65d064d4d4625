#pragma once

// The background probe of a node whose protocol 2 failure is remembered: a minute after the
// start it dials protocol 2 once (one carrier, 20 s) and, when that works, deletes the node's
// entry so that the next start races protocol 2 again. The running tunnel is never touched;
// a failed probe changes nothing (the entry ages out by itself).

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/pools/draxo2/draxo2_failures.h"
#include "native/draxo/pools/plan/carrier_plan.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace korvel::core::pools {

// The wait before the probe dials, and the limit of its dial.
inline constexpr time::Duration draxo2Probe = std::chrono::seconds(60);
inline constexpr time::Duration draxo2ProbeDialLimit = std::chrono::seconds(20);

// One protocol 2 dial of the node within the token, closing whatever it opened: no error
// when protocol 2 came up.
using draxo2ProbeDial = std::function<asio::awaitable<runtime::Error>(runtime::CancelToken)>;

// The probe's dial for the plan: a protocol 2 client of one carrier with the standard limits,
// the plan's family dialer and the profile's routing revision, closed at once.
draxo2ProbeDial draxo2ProbeDialFor(runtime::Runtime& rt, std::shared_ptr<carrierPlan> plan,
                                   std::shared_ptr<const draxo::Profile> profile);

// Waits draxo2Probe (stopping without effect when `ctx`, the tunnel's, ends first), then dials
// once under draxo2ProbeDialLimit and forgets `key` in `failures` on success.
asio::awaitable<void> probeDraxo2Later(runtime::Runtime& rt, runtime::CancelToken ctx, draxo2ProbeDial dial,
                                       std::string key, draxo2FailureMemory* failures);

// The same with the plan's own dial and the process-wide memory.
asio::awaitable<void> probeDraxo2Later(runtime::Runtime& rt, runtime::CancelToken ctx,
                                       std::shared_ptr<carrierPlan> plan, std::shared_ptr<const draxo::Profile> profile,
                                       std::string key);

}  // namespace korvel::core::pools
