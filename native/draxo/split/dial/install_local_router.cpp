/*
 * Chooses the tunnel's dialer at start and hands the router to the split dialer when one is made.
 * The router is told that its overrides live in the dialer after creation has succeeded, so a
 * failed start leaves that mark unset.
 */
#include "native/draxo/split/dial/install_local_router.h"

namespace korvel::core::split {

runtime::Result<InstalledDialer> installLocalRouter(runtime::Runtime& rt, std::shared_ptr<pools::CarrierPool> tunnel,
                                                    std::shared_ptr<runtime::Dialer> physical,
                                                    std::optional<Plan> plan,
                                                    std::shared_ptr<localnet::localNetRouter> router) {
  const bool withPlan = plan.has_value();
  if (!withPlan && !(router && router->hasOverrides())) return InstalledDialer{tunnel, nullptr};

  auto made = splitDialer::newSplitDialer(rt, tunnel, std::move(physical), withPlan ? std::move(*plan) : Plan{});
  if (!made) return made.error();
  auto split = *made;
  // Without a plan the dialer is local-only: an empty plan was passed above just to build it.
  split->setLocalNet(router, !withPlan);
  if (router) router->setOverridesInDialer();
  return InstalledDialer{split, split};
}

}  // namespace korvel::core::split
