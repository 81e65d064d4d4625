#pragma once

// Which protocol carries a tunnel whose grant allows protocol 2 but not the hybrid pool:
// protocol 2 gets a head start of draxo2Head; when it is not up by then protocol 1 starts
// beside it and the first pool up carries the tunnel (the other is closed when it comes up
// late). A protocol 2 failure sends the start to protocol 1 at once, a terminal one fails the
// start. A node where protocol 2 failed is remembered (draxo2_failures.h) and skipped by the
// next starts until the background probe (draxo2_probe.h) finds protocol 2 working again or
// the entry ages out.
//
//   auto outcome = co_await raceDraxo2(rt, tunnelCtx, plan, profile, startDraxo1);
//   if (!outcome) return outcome.error();
//   tunnel carries outcome->pool; status shows outcome->winner and outcome->draxo2Fallback

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/draxo2/draxo2_failures.h"
#include "native/draxo/pools/draxo2/draxo2_probe.h"
#include "native/draxo/pools/plan/carrier_plan.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace korvel::core::stages {
class ConnectStages;
}  // namespace korvel::core::stages

namespace korvel::core::pools {

// Starts a pool of one protocol for the start, living under the token: the pool, or why it
// could not start. Cancelling the token while it starts ends the attempt.
using PoolStartFunc =
    std::function<asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>>(runtime::CancelToken)>;

// Protocol 2's head start.
inline constexpr time::Duration draxo2Head = std::chrono::seconds(3);

// The reasons the race records for a tunnel on protocol 1 (besides draxo2Reason of a
// protocol 2 failure).
inline constexpr const char* kDraxo2FailedRecently = "DRAXO/2 failed on this node recently";
inline constexpr const char* kDraxo1ReadyFirst = "DRAXO/1 was ready first";

struct RaceOutcome {
  std::shared_ptr<CarrierPool> pool;
  // "DRAXO/1" or "DRAXO/2".
  std::string winner;
  // Why protocol 2 does not carry the tunnel; empty when it does.
  std::string draxo2Fallback;
};

// What one race runs with.
struct raceSetup {
  // The node key: the SSH address of the plan's base endpoint.
  std::string key;
  // Stamped with "v1_raced_ms", "v2_ready_ms" and the winning protocol; may be none.
  std::shared_ptr<stages::ConnectStages> stages;
  PoolStartFunc draxo2;
  PoolStartFunc draxo1;
  // The background probe's dial of the node.
  draxo2ProbeDial probe;
  // The failure memory; none is the process-wide one.
  draxo2FailureMemory* failures = nullptr;
};

// The race over the given starters. Errors: the error of `ctx` when it ends first;
// carrierError of a terminal protocol 2 failure (protocol 1 is then not tried or is
// stopped); protocol 1's error when protocol 1 runs alone and fails, or when both fail.
asio::awaitable<runtime::Result<RaceOutcome>> raceProtocols(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                            raceSetup setup);

// The race of a tunnel start: protocol 2 is the protocol 2 pool of the plan and profile
// (newDraxo2Pool), protocol 1 what `startDraxo1` starts, the key and the connect stages
// those of the plan.
asio::awaitable<runtime::Result<RaceOutcome>> raceDraxo2(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                         std::shared_ptr<carrierPlan> plan,
                                                         std::shared_ptr<const draxo::Profile> profile,
                                                         PoolStartFunc startDraxo1);

}  // namespace korvel::core::pools
