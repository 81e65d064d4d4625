#pragma once

// Protocol 2 as this build has it: no protocol-2 transport, so every protocol-2 start
// answers ErrUnsupported and the race between the protocols always falls back to
// protocol 1, recording why.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/pools/plan/carrier_plan.h"
#include "native/draxo/pools/carrier_pool.h"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>

namespace korvel::core::pools {

using PoolStartFunc = std::function<asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>>()>;

// A protocol-2 pool for the plan: ErrUnsupported in this build.
asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> newDraxo2Pool(runtime::Runtime& rt,
                                                                             runtime::CancelToken ctx,
                                                                             std::shared_ptr<carrierPlan> plan);

struct RaceOutcome {
  std::shared_ptr<CarrierPool> pool;
  // "DRAXO/1" or "DRAXO/2".
  std::string winner;
  // Why protocol 2 does not carry the tunnel; empty when it does.
  std::string draxo2Fallback;
};

// Protocol 2 first, then protocol 1: a terminal protocol-2 failure fails the race at once;
// any other leaves the tunnel to protocol 1, with draxo2Reason of the failure recorded.
// Protocol 1's failure is returned unchanged.
asio::awaitable<runtime::Result<RaceOutcome>> raceDraxo2(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                         std::shared_ptr<carrierPlan> plan, PoolStartFunc draxo1);

}  // namespace korvel::core::pools
