#include "native/draxo/pools/draxo2/draxo2_race.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"
#include "native/draxo/stages/connect/connect_stages.h"

#include <optional>
#include <utility>

namespace korvel::core::pools {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using PoolResult = Result<std::shared_ptr<CarrierPool>>;
// One starter's result; room for one, so a starter never blocks once nobody listens.
using ResultQueue = runtime::Chan<PoolResult>;

asio::awaitable<void> runStarter(PoolStartFunc start, CancelToken ctx, ResultQueue out) {
  auto starting = start(std::move(ctx));
  PoolResult got = co_await std::move(starting);
  (void)out.trySend(std::move(got));
}

// Waits for the result of a starter that lost and closes the pool it made, if any.
asio::awaitable<void> closeLate(ResultQueue results) {
  auto receiving = results.recv();
  auto got = co_await std::move(receiving);
  if (got && *got && **got) (**got)->Close();
}

// The state of one race.
struct race {
  runtime::Runtime& rt;
  CancelToken ctx;
  raceSetup setup;
  draxo2FailureMemory& failures;
  std::string fallback;

  void stamp(stages::Stage stage) const {
    if (setup.stages) setup.stages->once(stage);
  }
  void won(std::string_view protocol) const {
    if (setup.stages) setup.stages->won(protocol);
  }
  // A protocol 2 failure that lets protocol 1 carry the tunnel.
  void recordFailure(const Error& err) {
    failures.record(setup.key, rt.now());
    fallback = ports::draxo2Reason(err);
    rt.spawn(probeDraxo2Later(rt, ctx, setup.probe, setup.key, &failures));
  }
  Result<RaceOutcome> draxo2Won(std::shared_ptr<CarrierPool> pool) {
    failures.forget(setup.key);
    stamp(stages::Stage::V2Ready);
    won(stages::kProtocolDraxo2);
    return RaceOutcome{std::move(pool), std::string(stages::kProtocolDraxo2), ""};
  }
  Result<RaceOutcome> draxo1Carries(PoolResult got) {
    if (!got) return got.error();
    return RaceOutcome{std::move(*got), std::string(stages::kProtocolDraxo1), fallback};
  }
};

asio::awaitable<PoolResult> startAlone(PoolStartFunc start, CancelToken ctx) {
  auto starting = start(std::move(ctx));
  co_return co_await std::move(starting);
}

}  // namespace

asio::awaitable<Result<RaceOutcome>> raceProtocols(runtime::Runtime& rt, CancelToken ctx, raceSetup setup) {
  if (!setup.draxo1 || !setup.draxo2) co_return Error::make(runtime::ErrorKind::invalidArgument, "race without starters");
  draxo2FailureMemory& failures = setup.failures ? *setup.failures : draxo2Failures();
  race r{rt, ctx, std::move(setup), failures, {}};

  // 1. A node that failed protocol 2 lately starts on protocol 1 alone.
  if (r.failures.failedRecently(r.setup.key, rt.now())) {
    r.fallback = kDraxo2FailedRecently;
    rt.spawn(probeDraxo2Later(rt, ctx, r.setup.probe, r.setup.key, &r.failures));
    auto starting = startAlone(r.setup.draxo1, ctx);
    PoolResult got = co_await std::move(starting);
    co_return r.draxo1Carries(std::move(got));
  }

  // 2. Protocol 2 starts.
  runtime::WithCancel ctx2 = ctx.withCancel();
  ResultQueue v2(1);
  rt.spawn(runStarter(r.setup.draxo2, ctx2.token, v2));
  runtime::Timer head(rt);
  head.reset(draxo2Head);

  // 3. Protocol 2 alone until the head start passes.
  {
    runtime::Select select;
    auto& ended = select.done(ctx);
    auto& second = select.recv(v2);
    auto& headPassed = select.timer(head);
    co_await select.wait();
    if (ended.fired() || (!second.fired() && !headPassed.fired())) {
      head.stop();
      ctx2.cancel();
      rt.spawn(closeLate(v2));
      co_return ctx.err();
    }
    if (second.fired()) {
      head.stop();
      PoolResult got = second.value ? std::move(*second.value) : PoolResult(Error::make(runtime::ErrorKind::closed));
      if (got) co_return r.draxo2Won(std::move(*got));
      ctx2.cancel();
      if (isTerminal(got.error())) co_return ports::carrierError(got.error());
      if (ctx.isDone()) co_return ctx.err();
      r.recordFailure(got.error());
      auto starting = startAlone(r.setup.draxo1, ctx);
      PoolResult first = co_await std::move(starting);
      co_return r.draxo1Carries(std::move(first));
    }
  }

  // 4. The head start passed: protocol 1 starts beside protocol 2.
  r.stamp(stages::Stage::V1Raced);
  runtime::WithCancel ctx1 = ctx.withCancel();
  ResultQueue v1(1);
  rt.spawn(runStarter(r.setup.draxo1, ctx1.token, v1));
  bool waitV1 = true;
  bool waitV2 = true;
  Error v1Err;
  Error v2Err;
  while (waitV1 || waitV2) {
    runtime::Select select;
    auto& ended = select.done(ctx);
    runtime::RecvCase<PoolResult>* first = waitV1 ? &select.recv(v1) : nullptr;
    runtime::RecvCase<PoolResult>* second = waitV2 ? &select.recv(v2) : nullptr;
    co_await select.wait();
    if (ended.fired()) {
      ctx1.cancel();
      ctx2.cancel();
      if (waitV1) rt.spawn(closeLate(v1));
      if (waitV2) rt.spawn(closeLate(v2));
      co_return ctx.err();
    }
    if (first && first->fired()) {
      PoolResult got = first->value ? std::move(*first->value) : PoolResult(Error::make(runtime::ErrorKind::closed));
      if (got) {
        ctx2.cancel();
        if (waitV2) rt.spawn(closeLate(v2));
        if (!waitV2) {
          r.recordFailure(v2Err);
        } else {
          r.fallback = kDraxo1ReadyFirst;
        }
        r.won(stages::kProtocolDraxo1);
        co_return r.draxo1Carries(std::move(got));
      }
      v1Err = got.error();
      waitV1 = false;
      continue;
    }
    if (second && second->fired()) {
      PoolResult got = second->value ? std::move(*second->value) : PoolResult(Error::make(runtime::ErrorKind::closed));
      if (got) {
        ctx1.cancel();
        if (waitV1) rt.spawn(closeLate(v1));
        co_return r.draxo2Won(std::move(*got));
      }
      v2Err = got.error();
      waitV2 = false;
      if (isTerminal(v2Err)) {
        ctx1.cancel();
        if (waitV1) rt.spawn(closeLate(v1));
        co_return ports::carrierError(v2Err);
      }
    }
  }
  // 5. Both failed: nothing is recorded.
  ctx1.cancel();
  ctx2.cancel();
  co_return v1Err;
}

}  // namespace korvel::core::pools
