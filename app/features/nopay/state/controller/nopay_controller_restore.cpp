// Restoring a test drive after an app start, refreshing it back in the foreground, and what
// the native side reports of a tunnel that stopped on its own.

#include <utility>
#include <variant>

#include "app/features/nopay/state/controller/nopay_controller.h"
#include "app/services/analytics/nopay/nopay_correlation.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Who may stop the tunnel without this client asking.
const std::function<void(const TrialStatus&)> kNoCallback;

// Exact match. For another name, such as a stop this client asked for, reportNativeEndTask neither
// logs nor runs the network check.
bool nopaySelfStopBy(const std::string& by) { return by == "extension" || by == "service" || by == "daemon"; }

}  // namespace

async::Future<void> NopayController::restore() { return restoreTask(shared_from_this()); }

async::Future<void> NopayController::onResume() { return resumeTask(shared_from_this()); }

// Puts the stored identity back, lets refreshTask bring _state up to date, then branches on the
// resulting phase: a live trial gets its timers again, anything else goes through the native end
// report.
async::Task<void> NopayController::restoreTask(Self self) {
  // Subscribed before the first suspension, so a tunnel that stops while the store loads or the
  // status refreshes is still heard.
  self->_listenToTunnel();
  self->_deps.doors->refreshFromDns().ignore();
  std::optional<NopayStoredTrial> trial;
  if (self->_deps.store->loaded()) {
    trial = self->_deps.store->trial();
  } else {
    trial = co_await self->_deps.store->load();
  }
  if (!trial || self->_disposed) co_return;

  // The limit is 8 days: a trial saved 9 days ago (777600000 ms) is dropped without asking the
  // server. A trial without a stamp, or with one ahead of the device clock, is kept.
  if (trial->savedAt && self->_wallMs() - *trial->savedAt > kStoredTrialMaxAgeMs) {
    co_await self->_deps.store->clear();
    NopayCorrelation::clear();
    co_return;
  }
  self->_deps.events->setTrial(trial->arm, trial->flow, trial->trialId);
  NopayCorrelation::attemptId = trial->attemptId;
  NopayCorrelation::trialId = trial->trialId;
  NopayCorrelation::active = true;

  co_await refreshTask(self, kNoCallback);
  if (self->_disposed) co_return;

  if (self->_state.phase == NopayPhase::active || self->_state.phase == NopayPhase::paused) {
    self->_beginRunning(true);
    try {
      const NopayTunnelState tunnel = co_await self->_deps.native->trialState();
      if (tunnel.active) {
        json::Json props = json::Json::object();
        props["left_sec"] = self->remainingSeconds().value_or(0);
        self->_log("nopay_restored", std::move(props));
      }
    } catch (...) {
      // Only the event depends on the answer.
    }
    co_return;
  }
  // Must come before the clearing below, because it reads endReason from _state, which the reset
  // wipes.
  co_await reportNativeEndTask(self, trial->trialId);
  if (self->_state.phase == NopayPhase::ended && !self->bonusWindowOpen() && !self->keepCardOpen()) {
    co_await self->_deps.store->clear();
    NopayCorrelation::clear();
    self->_set(NopayState{});
  }
}

async::Task<void> NopayController::resumeTask(Self self) {
  self->_deps.checks->holdAfterResume();
  self->_deps.doors->refreshFromDns().ignore();
  if (!self->_deps.store->loaded() || !self->_deps.store->trial()) co_return;
  // Copied before the refresh, as the stored trial may be gone once that returns.
  const std::int64_t trialId = self->_deps.store->trial()->trialId;
  co_await refreshTask(self, kNoCallback);
  if (self->_disposed) co_return;
  const NopayPhase phase = self->_state.phase;
  if ((phase == NopayPhase::active || phase == NopayPhase::paused) && self->_state.expiresAt) {
    self->_countdown->update(*self->_state.expiresAt, self->_warnAt);
  } else if (phase == NopayPhase::ended) {
    co_await reportNativeEndTask(self, trialId);
  }
}

// Runs at restore and at each return to the foreground, so both the event and the check are
// claimed in the ledger and happen once per trial.
async::Task<void> NopayController::reportNativeEndTask(Self self, std::int64_t trialId) {
  NopayTunnelState tunnel;
  try {
    tunnel = co_await self->_deps.native->trialState();
  } catch (...) {
    co_return;
  }
  if (tunnel.active || !tunnel.stoppedBy || !nopaySelfStopBy(*tunnel.stoppedBy)) co_return;
  const bool firstReport = co_await self->_deps.ledger->claim(trialId, NopayEndMark::selfStopped);
  if (firstReport) {
    json::Json props = json::Json::object();
    props["left_sec"] = 0;
    props["by"] = *tunnel.stoppedBy;
    self->_log("nopay_tunnel_self_stopped", std::move(props));
  }
  // Without a stop time the age can't be judged, and a trial that ended by payment needs no check.
  if (!tunnel.stoppedAtMs || self->_state.endReason == NopayEndReason::paid) co_return;
  const std::int64_t elapsed = self->_wallMs() - *tunnel.stoppedAtMs;
  // Accepts stops up to 30 minutes old. A negative age means the device clock was set back.
  // Testing this before the claim keeps the mark unspent when the check is skipped.
  if (elapsed < 0 || elapsed > kSelfStopCheckWindowMs) co_return;
  const bool firstCheck = co_await self->_deps.ledger->claim(trialId, NopayEndMark::postEndNet);
  if (!firstCheck) co_return;
  if (self->_disposed) co_return;
  self->_postEndDone = false;
  // Counts from the stop itself: a tunnel stopped 1200 ms ago waits another 1800 ms, one stopped
  // 5000 ms ago is checked at once.
  const std::int64_t wait = kPostEndDelay.count() - elapsed;
  if (wait <= 0) {
    nativeEndCheckTask(self).ignore();
    co_return;
  }
  std::weak_ptr<NopayController> weak = self;
  self->_nativeEndTimer = self->_deps.scheduler->once(std::chrono::milliseconds(wait), [weak] {
    auto me = weak.lock();
    if (me && !me->_disposed) nativeEndCheckTask(me).ignore();
  });
}

async::Task<void> NopayController::nativeEndCheckTask(Self self) {
  if (self->_disposed) co_return;
  try {
    co_await self->_deps.checks->runPostEndNet();
  } catch (...) {
  }
  // Set after a failed check too, so a network error can't hold the attempt open.
  self->_postEndDone = true;
  self->_maybeEndAttempt();
}

void NopayController::_listenToTunnel() {
  if (_listening || _disposed) return;
  _listening = true;
  // The controller owns the subscription, so a strong pointer in the callback would form a cycle
  // and keep it alive.
  std::weak_ptr<NopayController> weak = weak_from_this();
  _tunnelSubscription = _deps.native->tunnelEvents().listen([weak](const NopayTunnelEvent& event) {
    auto self = weak.lock();
    if (!self || self->_disposed) return;
    if (const auto* stopped = std::get_if<NopayTunnelSelfStopped>(&event)) selfStoppedTask(self, *stopped).ignore();
  });
}

async::Task<void> NopayController::selfStoppedTask(Self self, NopayTunnelSelfStopped event) {
  // Claims the same mark as reportNativeEndTask, so a stop heard live isn't logged again at the
  // next restore. With no stored trial there is nothing to claim and the event is logged directly.
  if (const auto& trial = self->_deps.store->trial()) {
    const bool firstReport = co_await self->_deps.ledger->claim(trial->trialId, NopayEndMark::selfStopped);
    if (!firstReport) {
      co_await refreshTask(self, kNoCallback);
      co_return;
    }
  }
  json::Json props = json::Json::object();
  props["left_sec"] = event.leftSec;
  if (!event.by.empty()) props["by"] = event.by;
  self->_log("nopay_tunnel_self_stopped", std::move(props));
  // The stop event itself doesn't change the phase; the server's status decides whether the trial
  // has ended.
  co_await refreshTask(self, kNoCallback);
}

}  // namespace korvel::app
