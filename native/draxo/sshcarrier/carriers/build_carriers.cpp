#include "native/draxo/sshcarrier/carriers/build_carriers.h"

#include "native/draxo/sshcarrier/carriers/carrier_sizing.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/pools/draxo2_race.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"
#include "native/draxo/sshcarrier/ports/endpoint_race.h"
#include "native/draxo/sshcarrier/ports/port_checks.h"

#include <utility>

namespace korvel::core::carriers {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using SessionsResult = Result<ports::CarrierSessions>;

// What every slot and endpoint dial of one start shares.
struct startShared {
  runtime::Runtime* rt = nullptr;
  std::shared_ptr<pools::carrierPlan> plan;
  draxo::Limits limits;
  int channels = 1;
  // What the receive windows of every session of the start may grow into together.
  std::shared_ptr<draxo::ReceiveBudget> budget = std::make_shared<draxo::ReceiveBudget>(draxo::kTunnelReceiveBudget);
};

// One SSH connection to one endpoint for one slot. `life` is the life of the sessions (the
// pool's dial context); `setup` ends the attempt early (a lost endpoint race), closing what
// it opened.
asio::awaitable<SessionsResult> endpointDial(std::shared_ptr<startShared> shared, CancelToken life, CancelToken setup,
                                             int slot, int endpoint) {
  const draxo::SSHConfig cfg = shared->plan->endpointConfig(endpoint, slot);
  draxo::Options options;
  options.Limits = shared->limits;
  options.Budget = shared->budget;
  auto own = life.withCancel();
  auto gaveUp = setup.onDone([cancel = own.cancel] { cancel(); });
  SessionsResult got = Error{};
  if (pools::LateSessionSink sink = pools::lateSink(life)) {
    auto dialling = draxo::DialSSHChannelsEarly(*shared->rt, own.token, cfg, options, shared->channels,
                                                std::function<void(draxo::SessionPtr)>(sink));
    got = co_await std::move(dialling);
  } else {
    auto dialling = draxo::DialSSHChannels(*shared->rt, own.token, cfg, options, shared->channels);
    got = co_await std::move(dialling);
  }
  if (!got) {
    own.cancel();
    co_return got.error();
  }
  if (!gaveUp.release() && !setup.sameToken(life)) {
    ports::closeCarrierSessions(*got);
    own.cancel();
    co_return setup.err() ? setup.err() : Error::make(runtime::ErrorKind::cancelled);
  }
  co_return got;
}

// The carrier dialer of the protocol-1 pool.
asio::awaitable<SessionsResult> slotDial(std::shared_ptr<startShared> shared, CancelToken ctx, int slot) {
  const auto& plan = shared->plan;
  const int count = plan->endpointCount();
  SessionsResult got = Error{};
  if (count == 1) {
    auto dialling = endpointDial(shared, ctx, ctx, slot, 0);
    got = co_await std::move(dialling);
  } else if (slot == 0 && !plan->hasPreferred()) {
    ports::EndpointDialFunc dial = [shared, ctx, slot](CancelToken setup, int endpoint) {
      return endpointDial(shared, ctx, std::move(setup), slot, endpoint);
    };
    std::function<void(int)> onWin = [plan](int endpoint) { plan->setPreferred(endpoint); };
    auto racing = ports::raceCarrierEndpoints(*shared->rt, ctx, count, kEndpointStagger, std::move(dial),
                                              std::move(onWin));
    got = co_await std::move(racing);
  } else {
    const int first = plan->preferredIndex();
    for (int k = 0; k < count; ++k) {
      const int endpoint = (first + k) % count;
      auto dialling = endpointDial(shared, ctx, ctx, slot, endpoint);
      got = co_await std::move(dialling);
      if (got) {
        plan->setPreferred(endpoint);
        break;
      }
      if (pools::isTerminal(got.error()) || ctx.isDone()) break;
    }
  }
  if (!got) co_return ports::carrierError(got.error());
  co_return got;
}

asio::awaitable<Result<std::shared_ptr<pools::CarrierPool>>> draxo1Start(std::shared_ptr<startShared> shared,
                                                                         CancelToken tunnelCtx, int slots,
                                                                         time::Duration limit,
                                                                         pools::PoolTiming timing,
                                                                         pools::TCPSampler sampler) {
  pools::SlotDialFunc dial = [shared](CancelToken ctx, int slot) { return slotDial(shared, std::move(ctx), slot); };
  pools::PoolHooks hooks;
  hooks.sampler = std::move(sampler);
  auto starting =
      pools::newPoolWithStartupTimeout(*shared->rt, tunnelCtx, slots, std::move(dial), limit, timing, std::move(hooks));
  Result<std::shared_ptr<pools::p1Pool>> pool = co_await std::move(starting);
  if (!pool) co_return pool.error();
  co_return std::shared_ptr<pools::CarrierPool>(std::move(*pool));
}

}  // namespace

asio::awaitable<Result<std::shared_ptr<tunnelCarriers>>> buildCarriers(CarrierStart start) {
  if (!start.rt || !start.profile || start.configs.empty())
    co_return Error::make(runtime::ErrorKind::invalidArgument, "carrier start without runtime, profile or endpoints");

  auto shared = std::make_shared<startShared>();
  shared->rt = start.rt;
  shared->limits = start.profile->Limits();
  const CarrierSizing sizing = carrierSizing(*start.profile);
  shared->channels = sizing.channels;

  draxo::SSHConfig base = start.configs.front();
  std::vector<draxo::SSHConfig> extra(start.configs.begin() + 1, start.configs.end());
  const pools::pathFacts path = start.path ? *start.path : pools::readPathFacts();
  shared->plan = pools::newCarrierPlan(std::move(extra), std::move(base), path, pools::planHealthDeps{.clock = start.clock});
  const auto plan = shared->plan;
  if (Error bad = ports::verifyCarrierPorts(sizing.slots, plan->endpointCount(),
                                            [plan](int endpoint, int slot) { return plan->endpointConfig(endpoint, slot); }))
    co_return bad;

  const bool v2 = start.features.count("v2") != 0;
  if (start.kind == StartKind::draxo1) {
    auto starting =
        draxo1Start(shared, start.tunnelCtx, sizing.slots, start.startupLimit, start.timing, start.tcpSampler);
    Result<std::shared_ptr<pools::CarrierPool>> pool = co_await std::move(starting);
    if (!pool) co_return pool.error();
    co_return std::make_shared<tunnelCarriers>(std::move(*pool), plan, pools::CarrierKind::draxo1,
                                               v2 ? kDraxo2SwitchedOff : "", shared->budget);
  }

  // The race and the hybrid pool both need protocol 2 to come up; without it the tunnel
  // runs on protocol 1 and the status says why.
  plan->setStandby(start.features.count("draxo2_standby") != 0);
  pools::PoolStartFunc draxo1 = [shared, ctx = start.tunnelCtx, slots = sizing.slots, limit = start.startupLimit,
                                 timing = start.timing, sampler = start.tcpSampler] {
    return draxo1Start(shared, ctx, slots, limit, timing, sampler);
  };
  auto racing = pools::raceDraxo2(*start.rt, start.tunnelCtx, plan, std::move(draxo1));
  Result<pools::RaceOutcome> outcome = co_await std::move(racing);
  if (!outcome) co_return outcome.error();
  const pools::CarrierKind running =
      outcome->winner == "DRAXO/2" ? pools::CarrierKind::draxo2 : pools::CarrierKind::draxo1;
  co_return std::make_shared<tunnelCarriers>(std::move(outcome->pool), plan, running,
                                             std::move(outcome->draxo2Fallback), shared->budget);
}

}  // namespace korvel::core::carriers
