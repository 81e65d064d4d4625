#include "native/draxo/capi/owned_starts.h"

#include "native/draxo/capi/reply_texts.h"
#include "native/draxo/engine/engine_start.h"
#include "native/draxo/engine/restart_binder.h"
#include "native/draxo/startopts/startup_values.h"
#include "native/draxo/lifecycle/errors.h"
#include "native/draxo/notice/block_notice.h"
#include "native/draxo/notice/history_source.h"

namespace korvel::core::capi {
namespace {

std::string errReply(const runtime::Error& err) { return DRAXO_REPLY_ERROR + err.message(); }

std::string plainReply(const runtime::Error& err) { return err ? errReply(err) : std::string(DRAXO_REPLY_OK); }

// The start operation of one start, with its own context: cancelling it aborts the start.
std::shared_ptr<start::StartOperation> newStartOperation(CoreState& state) {
  engine::EngineHost& host = state.engineHost();
  return std::make_shared<start::StartOperation>(*host.rt, *host.clock);
}

runtime::Error renewEngine(const std::shared_ptr<engine::Engine>& engine, std::string envelope, std::string roots,
                           std::string features, bool forceV1) {
  if (runtime::Error err = engine->Renew(std::move(envelope), std::move(roots))) return err;
  engine->SetFeatures(std::move(features), forceV1);
  return {};
}

}  // namespace

StartFn capturedOwnedStart(CoreState& state, std::shared_ptr<start::StartOperation> op, std::string features,
                           bool forceV1) {
  return [&state, op, features = std::move(features), forceV1](
             const lifecycle::OwnedPayload& payload) -> runtime::Result<std::shared_ptr<engine::Engine>> {
    auto started = engine::StartWithFeatures(state.engineHost(), *op, payload.envelope, payload.seed,
                                             payload.roots, payload.adapter, features, forceV1);
    if (!started) return started;
    std::string routes;
    {
      std::lock_guard lock(state.appRoutesMu);
      routes = state.appRoutes;
    }
    if (!routes.empty()) (void)(*started)->SetAppRoutes(std::move(routes));
    return started;
  };
}

std::string prepareOwnedStart(CoreState& state, const std::string& id, std::string features, bool forceV1,
                              const std::string& configuration) {
  // The operation is also the notice's blocked-site history source.
  std::shared_ptr<start::StartOperation> op = newStartOperation(state);
  std::shared_ptr<notice::OwnedBlockNotice> blockNotice = notice::prepareBlockedNotice(id, op, configuration);
  StartFn start = capturedOwnedStart(state, op, std::move(features), forceV1);
  if (blockNotice->eligible()) {
    start = [blockNotice, start = std::move(start)](
                const lifecycle::OwnedPayload& payload) -> runtime::Result<std::shared_ptr<engine::Engine>> {
      auto started = start(payload);
      if (!started) return started;
      // The notice follows the engine's supervised restarts from now on.
      if (auto restarts = notice::bindNoticeRestarts(blockNotice, payload.envelope)) {
        (*started)->SetRestartBinder(engine::noticeRestartBinder(std::move(restarts)));
      }
      return started;
    };
  }
  auto cancelStart = [op] { op->Cancel(); };
  auto cancel = [blockNotice, cancelStart] {
    notice::retireBlockedNoticeState(blockNotice);
    cancelStart();
  };
  runtime::Error err = state.ownedRuntime.Prepare(id, cancel, std::move(start));
  if (err) {
    cancelStart();
    return errReply(err);
  }
  notice::publishBlockedNotice(blockNotice);
  return DRAXO_REPLY_OK;
}

std::string ownedReply(const runtime::Result<std::shared_ptr<engine::Engine>>& result, bool owned) {
  if (!result) {
    runtime::Error err = result.error();
    if (owned && runtime::is(err, lifecycle::ErrOwnedStartCanceled())) {
      return DRAXO_REPLY_CANCELLED + err.message();
    }
    return errReply(err);
  }
  return std::string(DRAXO_REPLY_OK) + " " + (*result)->settings().Describe();
}

std::string startPrepared(CoreState& state, const std::string& id, lifecycle::OwnedPayload payload) {
  return ownedReply(state.ownedRuntime.StartPrepared(id, std::move(payload)), true);
}

std::string stopOwned(CoreState& state, const std::string& id) {
  runtime::Error err = state.ownedRuntime.StopOwned(id);
  if (!err) notice::retireBlockedNotice(id);
  return plainReply(err);
}

std::string stopOwnedForMove(CoreState& state, const std::string& id) {
  engine::HeldAdapter& held = state.engineHost().heldAdapter;
  (void)state.ownedRuntime.WithOwned(id, [&held](const std::shared_ptr<engine::Engine>& engine) {
    engine->handAdapterOnStop(held);
    return runtime::Error();
  });
  return stopOwned(state, id);
}

void releaseHeldAdapter(CoreState& state) { state.engineHost().heldAdapter.release(); }

std::string renewOwned(CoreState& state, const std::string& id, std::string envelope, std::string roots,
                       std::string features, bool forceV1) {
  return plainReply(state.ownedRuntime.WithOwned(id, [&](const std::shared_ptr<engine::Engine>& engine) {
    return renewEngine(engine, std::move(envelope), std::move(roots), std::move(features), forceV1);
  }));
}

void setNextFeatures(CoreState& state, std::string features, bool forceV1) {
  std::lock_guard lock(state.nextMu);
  state.nextFeatures = std::move(features);
  state.nextForceV1 = forceV1;
}

namespace {

std::pair<std::string, bool> nextFeatures(CoreState& state) {
  std::lock_guard lock(state.nextMu);
  return {state.nextFeatures, state.nextForceV1};
}

}  // namespace

std::string startLegacy(CoreState& state, lifecycle::OwnedPayload payload) {
  auto [features, forceV1] = nextFeatures(state);
  std::shared_ptr<start::StartOperation> op = newStartOperation(state);
  StartFn start = capturedOwnedStart(state, op, std::move(features), forceV1);
  return ownedReply(state.ownedRuntime.StartLegacy([op] { op->Cancel(); }, std::move(start), std::move(payload)),
                    false);
}

std::string renewLegacy(CoreState& state, std::string envelope, std::string roots) {
  auto [features, forceV1] = nextFeatures(state);
  return plainReply(state.ownedRuntime.WithLegacy([&](const std::shared_ptr<engine::Engine>& engine) {
    return renewEngine(engine, std::move(envelope), std::move(roots), std::move(features), forceV1);
  }));
}

void stopLegacy(CoreState& state) {
  (void)state.ownedRuntime.StopLegacy();
  // The process-wide stop also reaches every tunnel start still dialling.
  if (auto pending = startopts::startupValues().pendingStarts) (void)pending->cancelAll();
}

}  // namespace korvel::core::capi
