// The live engine's route switches on a running trial: another exit, the pair entry on or
// off, IPv6 and home-direct. Each is one switch request; its answer's connection is brought
// up (tunnel, route checks, confirm, status). A failed switch asks the native side whether
// the old tunnel still runs, so that the home screen shows the tunnel as off when it was lost.

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/engine/switches/nopay_switch_rules.h"
#include "app/features/nopay/engine/switches/nopay_switch_sender.h"
#include "lib/crypto/uuid.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Why a switch failed, for its error event and toggle event.
struct SwitchFailure {
  // Either the wire name of a NopayError or "exception" for any other thrown type.
  std::string code;
  // Filled just for the "exception" code, with the thrown type's name; a NopayError leaves it
  // empty.
  std::optional<std::string> detail;
};

// Rethrows the stored exception to sort it by type. The pointer must not be null, which holds
// because the callers pass std::current_exception() from inside a catch block.
SwitchFailure failureOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NopayError& e) {
    return {std::string(wireName(e.code())), std::nullopt};
  } catch (...) {
    return {"exception", async::typeNameOf(error)};
  }
}

// The view borrows the caller's string and must not outlive it; bringUpTask uses it while the
// outcome still holds the code.
std::optional<std::string_view> codeView(const std::optional<std::string>& code) {
  if (!code) return std::nullopt;
  return std::string_view(*code);
}

}  // namespace

// An injected generator wins over the random UUID. Both switch paths call this once per switch.
std::string NopayLiveEngine::_newRequestId() const {
  if (_parts.requestId) return _parts.requestId();
  return crypto::uuidV4();
}

// Measured on the monotonic clock, so a changed wall clock neither shortens nor lengthens the
// wait. An empty result means that no wait is running.
std::optional<std::int64_t> NopayLiveEngine::switchWaitSeconds() const {
  const time::MonoTime now(std::chrono::duration_cast<time::Duration>(_parts.clock->monotonic()));
  return nopaySwitchWaitSecondsLeft(_switchWaitUntil, now);
}

// Records the local block with the time left as its detail, for example "switch:6s" four seconds
// into a ten second wait. Without a stored code it is recorded as rate_limited.
void NopayLiveEngine::_showSwitchWait(const std::string& place) {
  const std::int64_t left = switchWaitSeconds().value_or(0);
  _record("switch_wait", _switchWaitCode.empty() ? std::string("rate_limited") : _switchWaitCode,
          place + ":" + std::to_string(left) + "s");
}

async::Future<NopaySwitchResult> NopayLiveEngine::_sendSwitch(NopaySwitchRequest request, std::string place) {
  // The wait callback holds the engine weakly, so it does not keep the engine alive and does
  // nothing once the engine is gone.
  std::weak_ptr<NopayLiveEngine> weak = weak_from_this();
  // Captured by value, so the stop callback does not need the engine to reach the starter.
  std::shared_ptr<NopayTunnelStarter> starter = _parts.starter;
  NopaySwitchSender sender({.send = _parts.switchRoute,
                            .stopTunnel = [starter]() -> async::Future<void> {
                              if (!starter) return async::makeReadyFuture();
                              return starter->stop();
                            },
                            .sink = sink(),
                            .onWait = [weak](const NopaySwitchWait& wait, const std::string& waitPlace) {
                              auto self = weak.lock();
                              if (!self) return;
                              const time::MonoTime now(
                                  std::chrono::duration_cast<time::Duration>(self->_parts.clock->monotonic()));
                              // The deadline and the code are stored first because _showSwitchWait
                              // reads both to build its record.
                              self->_switchWaitUntil = now + wait.wait;
                              self->_switchWaitCode = wait.code;
                              self->_showSwitchWait(waitPlace);
                            }});
  return sender.send(std::move(request), std::move(place));
}

// Notices are planned only with a known expiry, since the local end time is worked out from it.
void NopayLiveEngine::_tunnelCameUp() {
  if (_parts.checks) _parts.checks->markConnected();
  if (_parts.controller->state().expiresAt) _planNotices();
}

// Sets the profile in memory before returning; the future covers the store write alone. A
// connection without an envelope leaves the earlier profile in place.
async::Future<void> NopayLiveEngine::_keepProfile(const NopayConnect& connect) {
  if (!connect.envelope) return async::makeReadyFuture();
  _envelope = connect.envelope;
  _mode = connect.mode;
  // Without a trial id there is no key to save under, so the profile stays in memory only.
  const std::optional<std::int64_t> trialId = _parts.controller->state().trialId;
  if (!trialId || !_parts.trialStore) return async::makeReadyFuture();
  return _parts.trialStore->saveProfile(*trialId, std::string(wireName(connect.mode)), connect.envelope->json());
}

// Returns false when the tunnel does not start, but lets errors of the checks, the confirm and the
// status refresh through to the caller. A switch can therefore fail with its tunnel up, which is
// why callers ask the native side afterwards.
async::Task<bool> NopayLiveEngine::bringUpTask(Self self, NopayConnect connect) {
  NopayTunnelOutcome outcome;
  // Stays as the failure code when there is no starter or no envelope to start from.
  outcome.errCode = "tunnel_start";
  if (self->_parts.starter && connect.envelope) {
    async::Future<NopayTunnelOutcome> starting = self->_parts.starter->start(*connect.envelope, connect.mode, kTunnelWait);
    outcome = co_await starting;
  }
  // Runs before the ok check, so success and failure both replace the issue left by an earlier
  // attempt.
  self->_sysextIssue = nopaySysextIssueFor(codeView(outcome.errCode));
  if (!outcome.ok) {
    self->_record("tunnel", outcome.errCode.value_or("tunnel_start"));
    co_return false;
  }
  self->_tunnelOff = false;
  self->_tunnelCameUp();
  // The store write is not awaited: the switch goes on whether or not the profile reaches the
  // store.
  self->_keepProfile(connect).ignore();

  json::Json checks = json::Json::object();
  if (self->_parts.checks) {
    async::Task<NopayCheckRun> pass = self->_parts.checks->run(NopayCheckRunKind::afterSwitch, kChecksTimeout, true);
    const NopayCheckRun run = co_await pass;
    checks = run.confirmChecks();
  }
  // Carries the request id from the answer's connection, so the confirm names the route that came
  // up.
  NopayConfirmRequest request{.requestId = connect.requestId, .tunnelMs = outcome.ms, .checks = std::move(checks)};
  async::Future<NopayConfirm> confirming = self->_parts.confirm(std::move(request));
  co_await confirming;
  // Asked after the confirm has been answered, so the status is read once the server knows the new
  // route.
  async::Future<void> refreshing = self->_parts.controller->refreshStatus();
  co_await refreshing;
  co_return true;
}

// Takes the native side's word for the tunnel instead of guessing from the failed switch. It
// swallows its own failure, so callers can await it without a try block.
async::Task<void> NopayLiveEngine::syncTunnelTask(Self self) {
  try {
    async::Future<NopayTunnelState> asking = self->_parts.native->trialState();
    const NopayTunnelState tunnel = co_await asking;
    self->_tunnelOff = !tunnel.connected;
  } catch (...) {
    // Unknown: the view keeps what it showed.
  }
}

// The task holds a shared pointer, which keeps the engine alive until the switch ends.
async::Future<bool> NopayLiveEngine::switchTo(NopayLocationOption option) {
  return switchToTask(shared_from_this(), std::move(option));
}

// Refuses without a request when no trial runs, the route is handed over, the switches are used up
// or a wait is running. Past those checks, the pending place is shown until the tunnel's state is
// settled.
async::Task<bool> NopayLiveEngine::switchToTask(Self self, NopayLocationOption option) {
  // This snapshot is held across the awaits, so the event's "from" still names the old exit after
  // the controller's state has moved on.
  const std::shared_ptr<const TrialStatus> status = self->_parts.controller->state().status;
  if (!status || !self->_running() || self->_handedOver) co_return false;
  // The counter matters only for a limited trial: 0 left stops the switch here, while an unlimited
  // trial goes on with the same 0.
  if (!status->switchesUnlimited && status->switchesLeft <= 0) co_return false;
  if (self->switchWaitSeconds()) {
    self->_showSwitchWait("switch");
    self->_changed();
    co_return false;
  }
  self->_pendingPlace = NopayPlace{.country = option.country, .countryName = option.countryName, .cityName = option.cityName};
  self->_changed();

  bool result = false;
  try {
    NopaySwitchRequest request;
    request.requestId = self->_newRequestId();
    request.kind = NopaySwitchKind::exit;
    request.reason = NopaySwitchReason::user;
    // A pair route names its new exit by rank and sends neither candidate id nor key.
    if (status->mode == NopayMode::pair) {
      request.exitRank = option.rank;
    } else if (self->_parts.keys) {
      request.cid = option.id;
      // A single route's exit switch carries a fresh tunnel key; the pair's entry keeps its own.
      async::Future<NopayTestKey> rotating = self->_parts.keys->rotate();
      // The key must be there before the request is sent; if the rotation fails, the catch block
      // records it and no request goes out.
      const NopayTestKey key = co_await rotating;
      request.keyId = key.keyId;
      request.publicKey = key.publicKey;
    } else {
      request.cid = option.id;
    }
    async::Future<NopaySwitchResult> sending = self->_sendSwitch(std::move(request), "switch");
    NopaySwitchResult answer = co_await sending;
    // Logged once the server has answered and before the tunnel starts, so the event also counts a
    // switch whose tunnel then fails.
    json::Json props = json::Json::object();
    props["from"] = status->exit ? status->exit->label : std::string();
    // The exit named by the answer wins over the one the user picked.
    props["to"] = answer.to.value_or(option.id);
    props["reason"] = "user";
    props["auto"] = false;
    self->_parts.feed->log("nopay_route_switched", std::move(props));
    async::Task<bool> bringing = bringUpTask(self, std::move(answer.connect));
    result = co_await bringing;
  } catch (...) {
    // Covers key rotation, sending, checks, confirm and status refresh; a tunnel that did not
    // start was already recorded by bringUpTask.
    const SwitchFailure failure = failureOf(std::current_exception());
    self->_record("switch", failure.code, failure.detail);
  }
  // Stands outside the catch block because C++ does not allow co_await in a handler.
  if (!result) {
    async::Task<void> syncing = syncTunnelTask(self);
    co_await syncing;
  }
  // Cleared after the sync, so listeners told by the next line see the end of the switch and the
  // tunnel's state together.
  self->_pendingPlace.reset();
  self->_changed();
  co_return result;
}

// Shared path of the pair, IPv6 and home-direct switches. The change brings the request and two
// optional hooks: beforeBringUp runs once the server has answered, report runs on success and
// failure alike.
async::Task<bool> NopayLiveEngine::settingSwitchTask(Self self, SettingSwitch change) {
  self->_pendingPlace.reset();
  self->_applying = true;
  self->_changed();
  bool result = false;
  std::optional<std::string> errCode;
  try {
    // The id and reason are filled in here, so the callers set just the kind and the fields of
    // their own setting.
    change.request.requestId = self->_newRequestId();
    change.request.reason = NopaySwitchReason::user;
    async::Future<NopaySwitchResult> sending = self->_sendSwitch(std::move(change.request), change.place);
    NopaySwitchResult answer = co_await sending;
    // A refused request throws before this point, so the hook does not apply a setting that the
    // server turned down.
    if (change.beforeBringUp) change.beforeBringUp(*self);
    async::Task<bool> bringing = bringUpTask(self, std::move(answer.connect));
    result = co_await bringing;
    // Needed for the report alone; bringUpTask has already recorded why the tunnel failed.
    if (!result) errCode = "tunnel";
  } catch (...) {
    const SwitchFailure failure = failureOf(std::current_exception());
    errCode = failure.code;
    self->_record(change.place, failure.code, failure.detail);
  }
  if (change.report) change.report(*self, result, errCode);
  if (!result) {
    async::Task<void> syncing = syncTunnelTask(self);
    co_await syncing;
  }
  // Stays set through the sync, so the view does not leave its applying state while the tunnel's
  // state is still being asked.
  self->_applying = false;
  self->_changed();
  co_return result;
}

async::Future<bool> NopayLiveEngine::setPairEntry(bool on) { return setPairEntryTask(shared_from_this(), on); }

// Answers true without a request or toggle event when the route already has the wanted mode.
async::Task<bool> NopayLiveEngine::setPairEntryTask(Self self, bool on) {
  const std::shared_ptr<const TrialStatus> status = self->_parts.controller->state().status;
  if (!status || !self->_running()) co_return false;
  // The offered pair is read before the switch and copied into the report, so the event describes
  // what the user saw when toggling.
  const std::optional<NopayPairSwitchView> pairSwitch = self->view().pairSwitch;
  if (!pairSwitch) co_return false;
  if ((status->mode == NopayMode::pair) == on) co_return true;

  SettingSwitch change{.place = "pair_entry"};
  change.request.kind = NopaySwitchKind::route;
  change.request.pair = on;
  // Looks for a pair that keeps the current exit country. If none is found, the request carries
  // pair = true without entry or rank.
  if (on) {
    const std::optional<NopayStart>& start = self->_parts.feed->start();
    const std::string exitCountry = status->exit ? status->exit->country : std::string();
    if (start) {
      if (std::optional<NopayPairChoice> choice = nopayPairKeepingExit(start->entries, exitCountry)) {
        change.request.entryCid = choice->entryCid;
        change.request.exitRank = choice->exitRank;
      }
    }
  }
  change.report = [on, pairSwitch = *pairSwitch](NopayLiveEngine& engine, bool ok,
                                                 const std::optional<std::string>& errCode) {
    json::Json props = json::Json::object();
    props["on"] = on;
    props["ok"] = ok;
    // Sent only when the code has exactly two characters; an empty one is left out.
    if (pairSwitch.entryCountry.size() == 2) props["entry_country"] = pairSwitch.entryCountry;
    props["home"] = pairSwitch.home;
    if (errCode) props["err_code"] = nopayToggleErrCode(*errCode);
    props["place"] = "test_settings";
    if (NopayEventSink events = engine.sink()) events("nopay_pair_toggled", std::move(props));
  };
  async::Task<bool> switching = settingSwitchTask(self, std::move(change));
  co_return co_await switching;
}

async::Future<bool> NopayLiveEngine::setIpv6(bool on) { return setIpv6Task(shared_from_this(), on); }

async::Task<bool> NopayLiveEngine::setIpv6Task(Self self, bool on) {
  if (!self->_parts.controller->state().status || !self->_running()) co_return false;
  // Fallback for the event when no IPv6 state is known after the switch; with no state before it
  // either, the value is true.
  const bool availableBefore = self->_ipv6.state() ? self->_ipv6.state()->available : true;
  SettingSwitch change{.place = "ipv6"};
  change.request.kind = NopaySwitchKind::ipv6;
  change.request.ipv6 = on;
  change.report = [on, availableBefore](NopayLiveEngine& engine, bool ok, const std::optional<std::string>& errCode) {
    // Must run before the availability is read below, so that the event can carry the value after
    // the switch.
    engine._trackIpv6();
    json::Json props = json::Json::object();
    props["on"] = on;
    props["available"] = engine._ipv6.state() ? engine._ipv6.state()->available : availableBefore;
    props["ok"] = ok;
    if (errCode) props["err_code"] = nopayToggleErrCode(*errCode);
    props["place"] = "test_settings";
    if (NopayEventSink events = engine.sink()) events("nopay_ipv6_toggled", std::move(props));
  };
  async::Task<bool> switching = settingSwitchTask(self, std::move(change));
  co_return co_await switching;
}

async::Future<bool> NopayLiveEngine::setLocalDirect(bool on) { return setLocalDirectTask(shared_from_this(), on); }

// Sets no report hook, so a failure shows up in the error record but no toggle event is sent.
async::Task<bool> NopayLiveEngine::setLocalDirectTask(Self self, bool on) {
  const std::shared_ptr<const TrialStatus> status = self->_parts.controller->state().status;
  if (!status || !self->_running()) co_return false;
  SettingSwitch change{.place = "local_direct"};
  change.request.kind = NopaySwitchKind::localDirect;
  change.request.localDirect = on;
  // The home-direct check follows the new setting before the route is checked.
  change.beforeBringUp = [on, country = status->directCountry](NopayLiveEngine& engine) {
    if (engine._parts.checks) engine._parts.checks->configure(country, on);
  };
  async::Task<bool> switching = settingSwitchTask(self, std::move(change));
  co_return co_await switching;
}

async::Future<void> NopayLiveEngine::tunnelUpOn(NopayConnect connect) {
  return tunnelUpOnTask(shared_from_this(), std::move(connect));
}

// Marks the tunnel as on first, then waits for the profile write, unlike bringUpTask, before it
// tells the listeners.
async::Task<void> NopayLiveEngine::tunnelUpOnTask(Self self, NopayConnect connect) {
  self->_tunnelOff = false;
  try {
    async::Future<void> saving = self->_keepProfile(connect);
    co_await saving;
  } catch (...) {
    // The profile is still kept in memory for this run.
  }
  self->_changed();
}

}  // namespace korvel::app
