#pragma once

// Puts the local network router of a start between the tunnel and its carrier pool. With a
// split plan or DNS overrides, the tunnel's dialer becomes a split dialer holding the
// router; otherwise the pool stays the tunnel's dialer.

#include "lib/runtime/dialer.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/split/plan.h"
#include "native/draxo/localnet/local_router.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/split/dial/split_dialer.h"

#include <memory>
#include <optional>

namespace korvel::core::split {

struct InstalledDialer {
  std::shared_ptr<runtime::Dialer> dialer;  // the tunnel's dialer
  std::shared_ptr<splitDialer> split;       // the same dialer when it is the split dialer
};

// `router` may be empty. The split dialer's error (an invalid rule of the plan) fails the
// start.
runtime::Result<InstalledDialer> installLocalRouter(runtime::Runtime& rt, std::shared_ptr<pools::CarrierPool> tunnel,
                                                    std::shared_ptr<runtime::Dialer> physical,
                                                    std::optional<Plan> plan,
                                                    std::shared_ptr<localnet::localNetRouter> router);

}  // namespace korvel::core::split
