/*
 * Carries a trial from its confirmation to its end by passing server statuses, errors and timer
 * ticks through a state machine and publishing the resulting states. Statuses go through _apply()
 * and errors through _fail(); both, like the housekeeping tick, call _onEnded() when the phase
 * changes to ended. That stops the timers and may start a delayed network check; the attempt
 * closes once this work and the end notice are both done. Tasks hold the controller by shared
 * pointer and timers hold it weakly, so a task can outlive dispose() and has to recheck the state
 * after waiting.
 */
#include "app/features/nopay/state/controller/nopay_controller.h"

#include <algorithm>
#include <utility>

#include "app/features/nopay/state/controller/nopay_start_err_code.h"
#include "app/services/analytics/nopay/nopay_correlation.h"
#include "lib/crypto/uuid.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

NopayController::NopayController(NopayControllerDeps deps)
    : _deps(std::move(deps)),
      _warnings(async::StreamController<std::int64_t>::broadcast(async::detail::requireCurrentExecutor("NopayController"))) {
  // Filled in before the countdown is built, because the countdown keeps the scheduler passed to
  // it here.
  if (!_deps.scheduler) _deps.scheduler = RealNopayScheduler::shared();
  if (!_deps.ledger) _deps.ledger = std::make_shared<NopayEndTraceLedger>();
  // The countdown outlives nothing of the controller's: it is stopped and dropped with it.
  async::StreamController<std::int64_t> warnings = _warnings;
  _countdown = std::make_unique<NopayCountdown>(
      _deps.clock,
      [warnings](std::int64_t seconds) mutable {
        if (!warnings.isClosed()) warnings.add(seconds);
      },
      _deps.scheduler);
}

NopayController::~NopayController() = default;

// The controller must be owned by a shared_ptr: its tasks call shared_from_this(), which throws
// std::bad_weak_ptr without one, and its timers would get an empty weak_ptr and do nothing.
std::shared_ptr<NopayController> NopayController::create(NopayControllerDeps deps) {
  return std::make_shared<NopayController>(std::move(deps));
}

std::string NopayController::startErrCode(NopayErrorCode code) { return nopayStartErrCode(code); }

NopayPickResult NopayController::cancelledPickResult() {
  NopayPickResult result;
  result.decision = NopayPickDecision::none;
  result.failure = NopayPickFailure{NopayPickFailureKind::cancelled, std::nullopt};
  return result;
}

std::int64_t NopayController::_wallMs() const {
  if (_deps.wallMs) return _deps.wallMs();
  return time::toUnixMillis(std::chrono::time_point_cast<time::Duration>(std::chrono::system_clock::now()));
}

std::string NopayController::_newRequestId() const {
  if (_deps.requestId) return _deps.requestId();
  return crypto::uuidV4();
}

void NopayController::_log(std::string name, json::Json props) {
  if (_deps.events) _deps.events->log(std::move(name), std::move(props));
}

// ---- state and busy ----

void NopayController::_set(NopayState state) {
  if (_disposed) return;
  _state = std::move(state);
  notifyListeners();
}

void NopayController::_setBusy(NopayBusy busy) {
  if (_disposed) return;
  _busy = busy;
  notifyListeners();
}

std::optional<std::int64_t> NopayController::remainingSeconds() const {
  return _machine.remainingSeconds(_state, _deps.clock->now());
}

bool NopayController::bonusWindowOpen() const { return _machine.bonusWindowOpen(_state, _deps.clock->now()); }

bool NopayController::keepCardOpen() const {
  // True for a trial that had connected and ended by expiry, stop or traffic cap, for 24 hours
  // from the earlier of endedAt and expiresAt. Ended at 10:00 with expiry at 10:30, it holds until
  // just before 10:00 the next day. With neither time known there is no limit.
  if (_state.phase != NopayPhase::ended || !_state.trialId) return false;
  if (!_state.endReason) return false;
  const NopayEndReason reason = *_state.endReason;
  if (reason != NopayEndReason::expired && reason != NopayEndReason::stopped && reason != NopayEndReason::trafficCap) {
    return false;
  }
  if (!_state.status || !_state.status->connectedAt) return false;
  std::optional<time::WallTime> end = _state.endedAt;
  if (_state.status->expiresAt) end = end ? std::min(*end, *_state.status->expiresAt) : *_state.status->expiresAt;
  if (!end) return true;
  return _deps.clock->now() < *end + std::chrono::seconds(86400);
}

// ---- applying statuses and failures ----

void NopayController::_apply(const TrialStatus& status) {
  if (_disposed) return;
  // A copy, because _set() replaces _state and the steps below compare the phase and expiry before
  // and after.
  const NopayState old = _state;
  NopayState next = _machine.onStatus(old, status, _deps.clock->now());

  // A later end from a status whose lease the server has not synced yet waits 5 s.
  if (old.phase == NopayPhase::active && next.phase == NopayPhase::active && old.expiresAt && next.expiresAt &&
      *next.expiresAt > *old.expiresAt && !status.leaseSynced) {
    // Only the expiry is held back; the rest of the status applies now. With 12:30 held and 12:40
    // reported, 12:30 stays until the timer applies the same status again, marked as synced so
    // that this branch no longer catches it. A newer unsynced extension replaces the waiting one.
    next.expiresAt = old.expiresAt;
    if (_leaseSyncTimer) _leaseSyncTimer->cancel();
    TrialStatus synced = status;
    synced.leaseSynced = true;
    // A strong pointer would form a cycle, since the controller owns the timer that owns this
    // callback.
    std::weak_ptr<NopayController> weak = weak_from_this();
    _leaseSyncTimer = _deps.scheduler->once(kLeaseSyncDelay, [weak, synced] {
      auto self = weak.lock();
      if (!self || self->_disposed) return;
      self->_leaseSyncTimer = nullptr;
      self->_apply(synced);
    });
  }

  _set(next);

  // Once the trial runs again, its next end must go through both parts of the end work before the
  // attempt can close.
  if (next.phase == NopayPhase::active && old.phase == NopayPhase::ended) {
    _postEndDone = false;
    _endSeenDone = false;
  }
  bool addedBonusWarning = false;
  if (status.bonusGranted && std::find(_warnAt.begin(), _warnAt.end(), kBonusWarning) == _warnAt.end()) {
    _warnAt.insert(_warnAt.begin(), kBonusWarning);
    addedBonusWarning = true;
  }
  // A new bonus threshold has to force the update: with an unchanged expiry and a running timer,
  // the countdown would otherwise keep its old list.
  if (next.phase == NopayPhase::active && next.expiresAt &&
      (next.expiresAt != old.expiresAt || !_countdown->running() || addedBonusWarning)) {
    _countdown->update(*next.expiresAt, _warnAt);
  }
  // Runs only on the change into ended, so a repeated ended status does not start the end work
  // twice. The argument is false when the phase was none, that is, when this controller held no
  // trial state before.
  if (next.phase == NopayPhase::ended && old.phase != NopayPhase::ended) _onEnded(old.phase != NopayPhase::none);
}

void NopayController::_fail(const NopayError& error) {
  if (_disposed) return;
  const NopayState old = _state;
  NopayState next = _machine.onError(old, error, _deps.clock->now());
  _set(next);
  if (error.code() == NopayErrorCode::unauthorized) {
    _deps.store->clear().ignore();
    NopayCorrelation::clear();
    _stopTimers();
  }
  if (next.phase == NopayPhase::ended && old.phase != NopayPhase::ended) _onEnded(old.phase != NopayPhase::none);
}

// ---- timers ----

void NopayController::_cancelPostEndCheck() {
  // Raising the generation first lets a woken postEndTask() see that its end is no longer current.
  // Cancelling the timer alone is not enough: without completing the wait, the task would stay
  // suspended and keep its shared pointer to the controller.
  ++_endGeneration;
  if (_postEndTimer) _postEndTimer->cancel();
  _postEndTimer = nullptr;
  if (_postEndWait) {
    _postEndWait->tryComplete();
    _postEndWait.reset();
  }
}

void NopayController::_stopTimers() {
  _cancelPostEndCheck();
  _countdown->stop();
  if (_housekeepingTimer) _housekeepingTimer->cancel();
  _housekeepingTimer = nullptr;
  if (_leaseSyncTimer) _leaseSyncTimer->cancel();
  _leaseSyncTimer = nullptr;
}

void NopayController::_beginRunning(bool resumed) {
  if (_disposed) return;
  _cancelPostEndCheck();
  // Reads _state and _warnAt, so the caller must set both first. A paused trial gets the
  // housekeeping timer but no countdown.
  if (_state.phase == NopayPhase::active && _state.expiresAt) _countdown->start(*_state.expiresAt, _warnAt);
  if (_housekeepingTimer) _housekeepingTimer->cancel();
  _tickCount = 0;
  std::weak_ptr<NopayController> weak = weak_from_this();
  _housekeepingTimer = _deps.scheduler->periodic(kTickPeriod, [weak] {
    if (auto self = weak.lock()) self->_housekeepingTick();
  });
  _deps.checks->startBackground();
  _deps.events->mode = NopayEventMode::active;
  if (resumed) {
    const auto& status = _state.status;
    _deps.checks->configure(status ? status->directCountry : std::nullopt, status ? status->ruDirect : false, false);
  }
}

void NopayController::_housekeepingTick() {
  if (_disposed) return;
  const NopayState old = _state;
  NopayState next = _machine.tick(old, _deps.clock->now());
  if (!(next == old)) {
    _set(next);
    if (next.phase == NopayPhase::ended && old.phase != NopayPhase::ended) _onEnded(old.phase != NopayPhase::none);
  }
  // Checked after the end handling, so a tick that ends the trial does not ask for a refresh.
  if (_state.phase == NopayPhase::active || _state.phase == NopayPhase::paused) {
    if (++_tickCount >= kRefreshEveryTicks) {
      _tickCount = 0;
      refreshStatus().ignore();
    }
  }
}

// ---- extend, refresh, resume ----

async::Future<std::optional<NopayExtend>> NopayController::extend() { return extendTask(shared_from_this()); }

async::Task<std::optional<NopayExtend>> NopayController::extendTask(Self self) {
  const std::optional<NopayTrialCredentials> held = self->_deps.store->credentials();
  if (!held) co_return std::nullopt;
  std::optional<NopayExtend> answer;
  // C++ does not allow co_await inside a catch handler, so the error is stored here and handled
  // after the try block.
  std::optional<NopayError> failure;
  try {
    NopayExtendRequest request;
    request.requestId = self->_newRequestId();
    answer = co_await self->_deps.api->extend(request);
  } catch (const NopayError& e) {
    failure = e;
  }
  if (failure) {
    if (failure->code() == NopayErrorCode::hasService) {
      std::function<void(const TrialStatus&)> none;
      co_await refreshTask(self, none);
    }
    throw *failure;
  }
  const auto& stored = self->_deps.store->trial();
  if (answer->status.trialId == held->trialId && stored && stored->trialId == held->trialId) {
    // Set before _apply(), which hands _warnAt to the countdown when the expiry changes.
    self->_warnAt = answer->warnAtS;
    self->_apply(answer->status);
    co_return answer;
  }
  // The answer belongs to a trial this client no longer holds.
  throw NopayError(NopayErrorCode::unauthorized);
}

async::Future<void> NopayController::refreshStatus(std::function<void(const TrialStatus&)> onAccepted) {
  return refreshTask(shared_from_this(), std::move(onAccepted));
}

bool NopayController::_sameIssuedTrial(const NopayTrialCredentials& held,
                                       const std::optional<std::int64_t>& stateTrial) const {
  // The secret is compared as well as the id, so credentials issued anew for the same trial count
  // as different.
  const std::optional<NopayTrialCredentials> now = _deps.store->credentials();
  return _state.trialId == stateTrial && now && now->trialId == held.trialId && now->trialSecret == held.trialSecret;
}

async::Task<void> NopayController::refreshTask(Self self, std::function<void(const TrialStatus&)> onAccepted) {
  const std::optional<NopayTrialCredentials> held = self->_deps.store->credentials();
  if (!held) co_return;
  const std::optional<std::int64_t> stateTrial = self->_state.trialId;
  std::optional<TrialStatus> status;
  std::optional<NopayError> failure;
  try {
    status = co_await self->_deps.api->status();
  } catch (const NopayError& e) {
    failure = e;
  }
  // The trial may have been replaced during the await. Without this check, an unauthorized answer
  // for the old trial would reach _fail() and clear the credentials of the new one.
  const bool same = self->_sameIssuedTrial(*held, stateTrial);
  if (failure) {
    if (same) self->_fail(*failure);
    co_return;
  }
  if (!same || status->trialId != held->trialId || self->_disposed) co_return;
  self->_apply(*status);
  if (onAccepted) onAccepted(*status);
}

void NopayController::resumeSession(const NopayConfirm& confirm) {
  if (_disposed) return;
  if (const auto& trial = _deps.store->trial()) {
    _deps.events->beginAttempt(trial->attemptId);
    _deps.events->setTrial(trial->arm, trial->flow, trial->trialId);
    NopayCorrelation::attemptId = trial->attemptId;
    NopayCorrelation::trialId = trial->trialId;
    NopayCorrelation::active = true;
  }
  _postEndDone = false;
  _endSeenDone = false;
  _warnAt = confirm.warnAtS;
  // The bonus threshold is added here because this path does not go through _apply(). The list
  // must be complete before _beginRunning() starts the countdown with it.
  if (confirm.status.bonusGranted && std::find(_warnAt.begin(), _warnAt.end(), kBonusWarning) == _warnAt.end()) {
    _warnAt.insert(_warnAt.begin(), kBonusWarning);
  }
  _set(_machine.onConfirmed(_state, confirm, _deps.clock->now()));
  _beginRunning(false);
}

// ---- stop ----

async::Future<void> NopayController::stopTrial(NopayStopReason reason) { return stopTask(shared_from_this(), reason); }

async::Task<void> NopayController::stopTask(Self self, NopayStopReason reason) {
  if (!self->_deps.store->loaded() || !self->_deps.store->trial()) co_return;
  if (self->_busy == NopayBusy::picking || self->_busy == NopayBusy::starting) self->_deps.picker->cancel();
  self->_setBusy(NopayBusy::stopping);
  // Holds an unexpected exception until busy is back to none; thrown straight away, it would leave
  // the controller marked as stopping.
  std::exception_ptr other;
  try {
    if (reason != NopayStopReason::paid) {
      try {
        co_await self->_deps.native->stopTrial();
      } catch (...) {
        // The server's stop matters more than the tunnel's; the end stops it again.
      }
    }
    std::optional<NopayError> failure;
    try {
      async::Future<NopayStopResult> asked = self->_deps.api->stop(reason);
      async::Future<NopayStopResult> bounded = async::timeout(asked, stopServerBudget);
      NopayStopResult result = co_await bounded;
      self->_apply(result.status);
    } catch (const NopayError& e) {
      failure = e;
    } catch (const async::TimeoutException&) {
      failure = NopayError(NopayErrorCode::timeout);
    }
    if (failure) {
      self->_fail(*failure);
      // _fail() may already have ended the trial. If it has not, for example after a timeout, the
      // stop is completed locally, so a server that does not answer cannot keep the trial running
      // here.
      if (self->_state.phase != NopayPhase::ended && !self->_disposed) {
        self->_set(self->_machine.onLocalEnd(self->_state, NopayEndReason::stopped, self->_deps.clock->now()));
        self->_onEnded(true);
      }
    }
  } catch (...) {
    other = std::current_exception();
  }
  self->_setBusy(NopayBusy::none);
  if (other) std::rethrow_exception(other);
}

// ---- the end ----

async::Task<bool> NopayController::stopTunnelAfterEndTask(Self self, bool paid) {
  // A paid end leaves the tunnel alone and counts as success. A failed stop becomes false rather
  // than an exception, so that postEndTask() can skip its network check and still finish.
  if (paid) co_return true;
  try {
    co_await self->_deps.native->stopTrial();
  } catch (...) {
    co_return false;
  }
  co_return true;
}

void NopayController::_onEnded(bool hadTrial) {
  // Stopping the timers raises _endGeneration, so this must come before the generation is passed
  // to postEndTask(). In the other order the task would find itself outdated at once.
  _stopTimers();
  _deps.checks->finish();
  _deps.events->mode = NopayEventMode::idle;
  _deps.events->flushNow().ignore();
  NopayCorrelation::clear();
  const bool paid = _state.endReason == NopayEndReason::paid;
  async::Future<bool> tunnelStopped = stopTunnelAfterEndTask(shared_from_this(), paid);
  // These ends get no network check, so that half is marked done and endSeen() alone can close the
  // attempt.
  if (!hadTrial || paid) {
    tunnelStopped.ignore();
    _postEndDone = true;
    return;
  }
  std::optional<std::int64_t> trialId;
  // Copied now because the store can be cleared while the task waits.
  if (const auto& trial = _deps.store->trial()) trialId = trial->trialId;
  postEndTask(shared_from_this(), _endGeneration, trialId, tunnelStopped).ignore();
}

async::Task<void> NopayController::postEndTask(Self self, std::uint64_t generation, std::optional<std::int64_t> trialId,
                                               async::Future<bool> tunnelStopped) {
  // Asked again after waiting, because meanwhile the controller may have been disposed, the trial
  // resumed or another end begun.
  auto current = [&self, generation] {
    return !self->_disposed && self->_endGeneration == generation && self->_state.phase == NopayPhase::ended;
  };
  const bool stopped = co_await tunnelStopped;
  if (!current()) co_return;
  if (!stopped) {
    // Without a stopped tunnel the device's own network cannot be told apart from it.
    self->_postEndDone = true;
    self->_maybeEndAttempt();
    co_return;
  }
  async::Completer<void> waited;
  self->_postEndWait = waited;
  self->_postEndTimer = self->_deps.scheduler->once(kPostEndDelay, [waited] { waited.tryComplete(); });
  co_await waited.future();
  if (!current()) co_return;
  self->_postEndTimer = nullptr;
  self->_postEndWait.reset();
  // A refused claim skips the check but still lets the post-end work count as done. Without a
  // trial id the check runs unclaimed.
  bool claimed = true;
  if (trialId) claimed = co_await self->_deps.ledger->claim(*trialId, NopayEndMark::postEndNet);
  if (claimed) {
    if (!current()) co_return;
    try {
      co_await self->_deps.checks->runPostEndNet();
    } catch (...) {
      // The check's own failure still ends the post-end work.
    }
  }
  if (current()) {
    self->_postEndDone = true;
    self->_maybeEndAttempt();
  }
}

void NopayController::_maybeEndAttempt() {
  // The two parts can finish in either order; whichever comes second closes the attempt.
  if (_postEndDone && _endSeenDone) _deps.events->endAttempt();
}

async::Future<void> NopayController::endSeen() { return endSeenTask(shared_from_this()); }

async::Task<void> NopayController::endSeenTask(Self self) {
  if (!self->_deps.store->credentials()) co_return;
  std::optional<TrialStatus> status;
  try {
    status = co_await self->_deps.api->endSeen();
  } catch (const NopayError& e) {
    self->_fail(e);
    co_return;
  }
  self->_apply(*status);
  // Tested after _apply(), because keepCardOpen() reads the state set there. The stored trial
  // survives while a bonus is still available or the card may stay open.
  if (self->_state.phase == NopayPhase::ended && !status->bonusAvailable) {
    if (!self->keepCardOpen()) co_await self->_deps.store->clear();
    NopayCorrelation::clear();
  }
  self->_endSeenDone = true;
  self->_maybeEndAttempt();
}

async::Future<void> NopayController::closeEnded() { return closeEndedTask(shared_from_this()); }

async::Task<void> NopayController::closeEndedTask(Self self) {
  if (self->_state.phase != NopayPhase::ended) co_return;
  if (self->_deps.store->credentials() && self->_state.status && self->_state.status->endedUnseen) {
    try {
      co_await self->_deps.api->endSeen();
    } catch (...) {
      // The test drive is closed either way.
    }
  }
  co_await self->_deps.store->clear();
  NopayCorrelation::clear();
  self->_endSeenDone = true;
  self->_postEndDone = true;
  self->_maybeEndAttempt();
  // Also outdates a post-end check that is still waiting, so it cannot act on the empty state set
  // next.
  self->_stopTimers();
  self->_set(NopayState{});
}

// ---- dispose ----

void NopayController::dispose() {
  if (_disposed) return;
  // Set before anything is torn down, so that a task woken by _stopTimers() sees it and returns,
  // and _set() and _setBusy() do nothing from here on.
  _disposed = true;
  _stopTimers();
  _countdown->dispose();
  if (_nativeEndTimer) _nativeEndTimer->cancel();
  _nativeEndTimer = nullptr;
  _deps.checks->dispose();
  if (_tunnelSubscription) _tunnelSubscription->cancel();
  _tunnelSubscription.reset();
  _warnings.close();
  ChangeNotifier::dispose();
}

}  // namespace korvel::app
