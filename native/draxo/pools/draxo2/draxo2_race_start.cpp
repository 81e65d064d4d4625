// The race of a tunnel start: the protocol 2 pool of the plan against the start's protocol 1.

#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/draxo2/draxo2_race.h"

#include <utility>

namespace korvel::core::pools {
namespace {

asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> startDraxo2(runtime::Runtime* rt,
                                                                           std::shared_ptr<carrierPlan> plan,
                                                                           std::shared_ptr<const draxo::Profile> profile,
                                                                           runtime::CancelToken ctx) {
  auto starting = newDraxo2Pool(*rt, std::move(ctx), std::move(plan), std::move(profile));
  runtime::Result<draxo2PoolRef> pool = co_await std::move(starting);
  if (!pool) co_return pool.error();
  co_return std::shared_ptr<CarrierPool>(std::move(*pool));
}

}  // namespace

asio::awaitable<runtime::Result<RaceOutcome>> raceDraxo2(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                         std::shared_ptr<carrierPlan> plan,
                                                         std::shared_ptr<const draxo::Profile> profile,
                                                         PoolStartFunc startDraxo1) {
  if (!plan || !profile)
    co_return runtime::Error::make(runtime::ErrorKind::invalidArgument, "race without a carrier plan or profile");
  raceSetup setup;
  setup.key = plan->base().Address;
  setup.stages = plan->connectStages();
  setup.draxo1 = std::move(startDraxo1);
  setup.draxo2 = [rt = &rt, plan, profile](runtime::CancelToken token) {
    return startDraxo2(rt, plan, profile, std::move(token));
  };
  setup.probe = draxo2ProbeDialFor(rt, plan, profile);
  auto racing = raceProtocols(rt, std::move(ctx), std::move(setup));
  co_return co_await std::move(racing);
}

}  // namespace korvel::core::pools
