#include "native/draxo/sshcarrier/carriers/build_carriers.h"

#include "native/draxo/sshcarrier/carriers/carrier_sizing.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/core/session/queue_guard.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/draxo2/draxo2_race.h"
#include "native/draxo/pools/hybrid/hybrid_classifier.h"
#include "native/draxo/pools/hybrid/hybrid_pool.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/journaled_classifier.h"
#include "native/draxo/pools/policy/policy_start.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"
#include "native/draxo/sshcarrier/ports/endpoint_race.h"
#include "native/draxo/sshcarrier/ports/port_checks.h"

#include <array>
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
  // The hybrid tunnel's queue guard, shared by its protocol 1 sessions; none otherwise.
  std::shared_ptr<draxo::QueueGuard> guard;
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
  options.Guard = shared->guard;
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

// A protocol 1 pool of the plan under `ctx`, with the start's slots and limit. Its switches
// stay as the pool makes them on the desktop: stall steering, DNS hedging, re-homing and
// probing all on.
asio::awaitable<Result<std::shared_ptr<pools::CarrierPool>>> draxo1Start(std::shared_ptr<startShared> shared,
                                                                         CancelToken ctx, int slots,
                                                                         time::Duration limit,
                                                                         pools::PoolTiming timing,
                                                                         pools::TCPSampler sampler) {
  pools::SlotDialFunc dial = [shared](CancelToken token, int slot) { return slotDial(shared, std::move(token), slot); };
  pools::PoolHooks hooks;
  hooks.sampler = std::move(sampler);
  auto starting =
      pools::newPoolWithStartupTimeout(*shared->rt, ctx, slots, std::move(dial), limit, timing, std::move(hooks));
  Result<std::shared_ptr<pools::p1Pool>> pool = co_await std::move(starting);
  if (!pool) co_return pool.error();
  co_return std::shared_ptr<pools::CarrierPool>(std::move(*pool));
}

// The protocol 1 starter of the race and of the hybrid pool.
pools::PoolStartFunc draxo1Starter(const std::shared_ptr<startShared>& shared, int slots, const CarrierStart& start) {
  return [shared, slots, limit = start.startupLimit, timing = start.timing, sampler = start.tcpSampler](
             CancelToken ctx) { return draxo1Start(shared, std::move(ctx), slots, limit, timing, sampler); };
}

// The protocol 2 engine of the hybrid pool: the pool with the standard limits, sizing its
// receive windows by the path, and the queue guard reading its access-queue delay from then on.
asio::awaitable<Result<std::shared_ptr<pools::CarrierPool>>> draxo2HybridStart(
    std::shared_ptr<startShared> shared, std::shared_ptr<const draxo::Profile> profile, CancelToken ctx) {
  auto starting = pools::newDraxo2PoolWithLimits(*shared->rt, std::move(ctx), shared->plan, profile,
                                                 pools::draxo2StandardLimits(*profile), true);
  Result<pools::draxo2PoolRef> pool = co_await std::move(starting);
  if (!pool) co_return pool.error();
  if (shared->guard) {
    std::weak_ptr<pools::draxo2Pool> weak = *pool;
    shared->guard->SetDelaySource([weak]() -> draxo::DelayReading {
      auto live = weak.lock();
      if (!live) return {};
      const draxo2::queueDelay d = live->accessQueueDelay();
      return draxo::DelayReading{.queueDelay = d.qdelay, .baseRTT = d.minRTT, .valid = d.ok};
    });
  }
  co_return std::shared_ptr<pools::CarrierPool>(std::move(*pool));
}

// The hybrid pool of the start: its mode and policy session when it learns, the queue guard
// unless it starts on protocol 1 only, the classifier, and both engines.
asio::awaitable<Result<std::shared_ptr<tunnelCarriers>>> hybridCarriers(std::shared_ptr<startShared> shared,
                                                                       CarrierStart start, int slots,
                                                                       std::string networkIdentity) {
  runtime::Runtime& rt = *start.rt;
  const auto& plan = shared->plan;
  int mode = pools::modeHybrid;
  std::shared_ptr<pools::policySession> session;
  if (start.bulkLearn) {
    pools::hybridPolicyStart policy = pools::startHybridPolicy(rt, networkIdentity, plan->base().Address);
    mode = policy.mode;
    session = std::move(policy.session);
  }
  if (mode != pools::modeD1Only) shared->guard = draxo::NewQueueGuard(rt.clock(), {});
  std::shared_ptr<pools::hybridClassifierOps> classify = pools::hybridClassifierWith(shared->guard);
  if (session) classify = std::make_shared<pools::journaledClassifier>(std::move(classify), session);

  std::array<pools::hybridStart, 2> starts;
  starts[pools::hybridD1] = draxo1Starter(shared, slots, start);
  starts[pools::hybridD2] = [shared, profile = start.profile](CancelToken ctx) {
    return draxo2HybridStart(shared, profile, std::move(ctx));
  };
  auto starting = pools::newHybridPoolMode(rt, start.tunnelCtx, std::move(starts), std::move(classify), mode);
  Result<std::shared_ptr<pools::hybridPool>> pool = co_await std::move(starting);
  if (!pool) co_return pool.error();
  if (start.stages) start.stages->won(stages::kProtocolHybrid);
  if (session) (*pool)->learn(session);
  co_return std::make_shared<tunnelCarriers>(std::move(*pool), plan, pools::CarrierKind::hybrid, "", shared->budget);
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

  plan->setConnectStages(start.stages);
  const bool v2 = start.features.count("v2") != 0;
  if (start.kind == StartKind::draxo1) {
    auto starting =
        draxo1Start(shared, start.tunnelCtx, sizing.slots, start.startupLimit, start.timing, start.tcpSampler);
    Result<std::shared_ptr<pools::CarrierPool>> pool = co_await std::move(starting);
    if (!pool) co_return pool.error();
    co_return std::make_shared<tunnelCarriers>(std::move(*pool), plan, pools::CarrierKind::draxo1,
                                               v2 ? kDraxo2SwitchedOff : "", shared->budget);
  }

  plan->setStandby(start.features.count("draxo2_standby") != 0);
  if (start.kind == StartKind::hybrid) {
    auto building = hybridCarriers(shared, std::move(start), sizing.slots, path.identity);
    co_return co_await std::move(building);
  }

  pools::PoolStartFunc draxo1 = draxo1Starter(shared, sizing.slots, start);
  auto racing = pools::raceDraxo2(*start.rt, start.tunnelCtx, plan, start.profile, std::move(draxo1));
  Result<pools::RaceOutcome> outcome = co_await std::move(racing);
  if (!outcome) co_return outcome.error();
  const pools::CarrierKind running =
      outcome->winner == stages::kProtocolDraxo2 ? pools::CarrierKind::draxo2 : pools::CarrierKind::draxo1;
  co_return std::make_shared<tunnelCarriers>(std::move(outcome->pool), plan, running,
                                             std::move(outcome->draxo2Fallback), shared->budget);
}

}  // namespace korvel::core::carriers
