/*
 * Gets the tunnel its pool by trying the protocols strictly one after the other, so draxo1 is not
 * called until protocol 2 has answered. Here that answer comes without any dialling: the token's
 * error if ctx is already done, otherwise ErrUnsupported.
 */
#include "native/draxo/pools/draxo2_race.h"

#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

namespace korvel::core::pools {

asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> newDraxo2Pool(runtime::Runtime& rt,
                                                                             runtime::CancelToken ctx,
                                                                             std::shared_ptr<carrierPlan> plan) {
  (void)rt;
  (void)plan;
  if (ctx.isDone()) co_return ctx.err();
  co_return ErrUnsupported();
}

asio::awaitable<runtime::Result<RaceOutcome>> raceDraxo2(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                         std::shared_ptr<carrierPlan> plan, PoolStartFunc draxo1) {
  auto trying = newDraxo2Pool(rt, ctx, plan);
  runtime::Result<std::shared_ptr<CarrierPool>> second = co_await std::move(trying);
  if (second) co_return RaceOutcome{std::move(*second), "DRAXO/2", ""};
  // A token that ended during the attempt stops the race as well, so protocol 1 is not started for
  // a caller that has gone. The error handed back is protocol 2's own.
  if (isTerminal(second.error()) || ctx.isDone()) co_return second.error();
  const std::string reason = ports::draxo2Reason(second.error());
  auto starting = draxo1();
  runtime::Result<std::shared_ptr<CarrierPool>> first = co_await std::move(starting);
  if (!first) co_return first.error();
  co_return RaceOutcome{std::move(*first), "DRAXO/1", reason};
}

}  // namespace korvel::core::pools
