// Flow C's second stage: the ended trial extended once in its bonus window and brought up
// again on a fresh key, with its own connect, tunnel, checks and confirm.

#include <exception>
#include <stdexcept>
#include <utility>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Paused counts as running here: a paused trial makes the second stage answer true at once, with
// no bonus request and no new connect.
bool runningPhase(NopayPhase phase) { return phase == NopayPhase::active || phase == NopayPhase::paused; }

}  // namespace

async::Future<bool> NopayBcLive::resumeStage2() {
  if (_stage2Run) return *_stage2Run;
  if (_disposed) return async::makeReadyFuture(false);
  // The number ties the callback below to this run: if run 2 already fills the slot, run 1's late
  // callback sees 2 != 1 and leaves it alone.
  const std::uint64_t run = ++_stage2Runs;
  async::Future<bool> running = _resumeStage2(shared_from_this());
  // Stored before onComplete, so a run that has already finished still gets cleared. The local
  // future is returned because the callback may have emptied the member by then.
  _stage2Run = running;
  std::weak_ptr<NopayBcLive> weak = weak_from_this();
  running.onComplete([weak, run](const async::Future<bool>&) {
    auto self = weak.lock();
    if (self && self->_stage2Runs == run) self->_stage2Run.reset();
  });
  return running;
}

// Decides from a refreshed state whether a second stage is possible, takes the bonus if it is
// still due, then leaves the connect to stage2ConnectTask. Holding `self` by value keeps the kit
// alive across the waits, but disposal can still happen during them and is therefore tested again.
async::Task<bool> NopayBcLive::_resumeStage2(Self self) {
  auto engine = self->_engine.lock();
  if (!engine) co_return false;
  const std::shared_ptr<NopayController> controller = engine->parts().controller;

  // 1-2.
  try {
    async::Future<void> refreshing = controller->refreshStatus();
    co_await refreshing;
  } catch (...) {
    // The state as it stands decides below.
  }
  if (self->_disposed) co_return false;
  if (runningPhase(controller->state().phase)) co_return true;

  // 3: the bonus, once per trial.
  {
    const NopayState& s = controller->state();
    // After an attempt that got the bonus but failed to connect, bonusGranted skips the extend, so
    // a retry goes straight to the connect.
    if (s.phase == NopayPhase::ended && controller->bonusWindowOpen() && !(s.status && s.status->bonusGranted)) {
      try {
        async::Future<std::optional<NopayExtend>> extending = controller->extend();
        co_await extending;
      } catch (const NopayError& e) {
        self->_recordError("stage2", std::string(wireName(e.code())));
        co_return false;
      } catch (...) {
        // Not the server's answer: the state read next decides.
      }
    }
  }

  // 4.
  const NopayState s = controller->state();
  // stage2ConnectTask dereferences the status without a test, so a missing one must stop here. The
  // window is read again because it may have closed during the waits.
  if (!s.status || !s.trialId || !controller->bonusWindowOpen()) co_return false;
  if (self->_disposed) co_return false;

  // 5-12.
  try {
    async::Task<bool> connecting = stage2ConnectTask(self);
    co_return co_await connecting;
  } catch (const NopayError& e) {
    self->_recordError("stage2", std::string(wireName(e.code())));
  } catch (...) {
    self->_recordError("stage2", "exception");
  }
  co_return false;
}

// Runs key, connect, tunnel, checks and confirm strictly in that order, each step using the result
// of an earlier one. Failures throw and are recorded by _resumeStage2, except a failed tunnel
// start.
async::Task<bool> NopayBcLive::stage2ConnectTask(Self self) {
  auto engine = self->_engine.lock();
  if (!engine) co_return false;
  const NopayLiveEngine::Parts& parts = engine->parts();
  if (!parts.keys || !parts.bc.connect || !parts.starter || !parts.confirm) {
    throw std::logic_error("second stage without its parts");
  }
  // This shared copy keeps one status readable through the waits, even if the controller replaces
  // its state meanwhile.
  const std::shared_ptr<const TrialStatus> status = parts.controller->state().status;

  // 5-6.
  async::Future<NopayTestKey> rotating = parts.keys->rotate();
  const NopayTestKey key = co_await rotating;
  NopayConnectRequest request;
  request.requestId = engine->_newRequestId();
  request.mode = status->mode == NopayMode::pair ? NopayMode::pair : NopayMode::single;
  // A single route is named by its exit's cid, a pair by its entry's cid and the exit's rank.
  // Parts the status lacks stay at the request's defaults.
  if (request.mode == NopayMode::single) {
    if (status->exit) request.cid = status->exit->cid;
  } else {
    if (status->entry) request.entryCid = status->entry->cid;
    if (status->exit) request.exitRank = status->exit->rank;
  }
  request.keyId = key.keyId;
  request.publicKey = key.publicKey;
  // Incremented before use, so the first request of this kit carries 201 and the next 202.
  request.n = ++self->_stage2Seq;
  request.prepare = false;
  request.localDirect = status->ruDirect;

  // 7-8.
  async::Future<NopayConnect> connecting = parts.bc.connect(std::move(request));
  const NopayConnect connect = co_await connecting;
  if (!connect.envelope) throw std::runtime_error("connect without a profile");
  async::Future<NopayTunnelOutcome> starting = parts.starter->start(*connect.envelope, connect.mode, kStage2TunnelLimit);
  const NopayTunnelOutcome outcome = co_await starting;
  if (!outcome.ok) {
    // Recorded here and answered with false instead of a throw, so the caller adds no second
    // error.
    self->_recordError("stage2", outcome.errCode.value_or(NopayTunnelOutcome::kStageTunnelStart));
    co_return false;
  }

  // 9-10.
  async::Future<void> keeping = engine->tunnelUpOn(connect);
  co_await keeping;
  // Without a checks part the confirm goes out with the results of an empty run. Check results are
  // only reported; they don't decide whether the confirm is sent.
  NopayCheckRun checked;
  if (parts.checks) {
    parts.checks->configure(status->directCountry, connect.ruDirect, true);
    async::Task<NopayCheckRun> pass = parts.checks->run(
        NopayCheckRunKind::afterSwitch, std::chrono::duration_cast<std::chrono::milliseconds>(kStage2ChecksBudget));
    checked = co_await pass;
  }

  // 11-12.
  NopayConfirmRequest confirm{.requestId = connect.requestId, .tunnelMs = outcome.ms, .checks = checked.confirmChecks()};
  async::Future<NopayConfirm> confirming = parts.confirm(std::move(confirm));
  const NopayConfirm confirmed = co_await confirming;
  // A kit disposed during the confirm must not set the controller's session running again.
  if (self->_disposed) co_return false;
  parts.controller->resumeSession(confirmed);
  co_return true;
}

}  // namespace korvel::app
