// Starting a test drive: the base race, the other-VPN detection, the start request (once
// more with a fresh offer when the server calls it stale), the stored trial, the doors and
// the route pick.

#include <cmath>
#include <utility>

#include "app/features/nopay/models/json/nopay_text.h"
#include "app/features/nopay/state/controller/nopay_controller.h"
#include "app/services/analytics/nopay/nopay_correlation.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// This system has no source for the network type.
constexpr const char* kNetwork = "unknown";

}  // namespace

async::Future<NopayStartOutcome> NopayController::startTrial(NopayStartParams params) {
  return startTask(shared_from_this(), std::move(params));
}

// Doesn't interrupt the start request. It raises a flag that startBody tests before the preflight,
// before the pick and after a pick without a confirm, and it tells a running picker to give up.
// Outside starting and picking it does nothing, so a running trial can't be cancelled here.
void NopayController::cancelPick() {
  if (_busy != NopayBusy::starting && _busy != NopayBusy::picking) return;
  _cancelRequested = true;
  _deps.picker->cancel();
}

async::Task<NopayStartOutcome> NopayController::startTask(Self self, NopayStartParams params) {
  // Nothing suspends between this test and _setBusy below, so two starts on the event loop can't
  // both get through.
  if (self->_busy != NopayBusy::none) co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::busy};
  // A check still waiting from an earlier trial must not finish into the flags reset below for the
  // new attempt.
  self->_cancelPostEndCheck();
  self->_setBusy(NopayBusy::starting);
  self->_cancelRequested = false;
  // A warning accepted earlier counts only for the attempt it was shown in.
  const bool acceptanceCounts = params.otherVpnAccepted && self->_deps.events->attemptId() == params.attemptId;

  self->_postEndDone = false;
  self->_endSeenDone = false;
  self->_deps.events->beginAttempt(params.attemptId);
  self->_deps.events->setGroup(params.offer ? params.offer->arm : std::nullopt,
                               params.offer ? params.offer->flow : std::nullopt);
  self->_deps.events->mode = NopayEventMode::picking;
  NopayCorrelation::attemptId = params.attemptId;
  NopayCorrelation::trialId = std::nullopt;
  NopayCorrelation::active = true;

  NopayStartOutcome outcome;
  // The exception is kept and rethrown after the cleanup, so a throw and an ordinary unsuccessful
  // outcome release busy and the correlation in the same way.
  std::exception_ptr failure;
  try {
    async::Task<NopayStartOutcome> body = startBody(self, std::move(params), acceptanceCounts);
    outcome = co_await body;
  } catch (...) {
    failure = std::current_exception();
  }
  // Some paths in startBody have already gone idle; repeating it changes nothing for them. A
  // connected outcome skips this, since the correlation must outlive the start and _onConnected
  // releases busy itself.
  if (failure || outcome.kind != NopayStartOutcomeKind::connected) {
    self->_deps.events->mode = NopayEventMode::idle;
    self->_setBusy(NopayBusy::none);
    NopayCorrelation::clear();
  }
  if (failure) std::rethrow_exception(failure);
  co_return outcome;
}

// Expected failures come back as outcomes; other exceptions pass through to startTask. What a
// cancel has to undo depends on the step reached: before the start request nothing exists, after
// it there is a server trial and a stored copy.
async::Task<NopayStartOutcome> NopayController::startBody(Self self, NopayStartParams params, bool acceptanceCounts) {
  const NopayRaceResult race = co_await self->_deps.api->raceBases();
  self->_log("nopay_api_race", race.eventProps());
  if (!race.base) co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::unreachable};

  const OtherVpnDetection detection = co_await self->_deps.otherVpn->detect();
  // A detected VPN doesn't stop the start. Acceptance in this attempt just silences the event,
  // while the detection still goes into the start request.
  if (detection.detected && !acceptanceCounts) {
    json::Json props = json::Json::object();
    props["kind"] = detection.kind ? json::Json(*detection.kind) : json::Json(nullptr);
    self->_log("nopay_other_vpn_detected", std::move(props));
  }

  // No trial has been requested yet, so there is nothing to stop or clear, unlike the later cancel
  // test.
  if (self->_cancelRequested) {
    co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::pickFailed, .pickResult = cancelledPickResult()};
  }

  // Asked before the start request, so that a tunnel that can't come up doesn't use up a trial on
  // the server. Issues other than the two named here let the start go on.
  const std::optional<std::string> issue = co_await self->_deps.native->preflightTrial();
  if (issue && (*issue == "sysext_location" || *issue == "sysext_approval")) {
    json::Json props = json::Json::object();
    props["ok"] = false;
    props["err_code"] = *issue;
    self->_log("nopay_start_result", std::move(props));
    NopayPickResult result = cancelledPickResult();
    // Relies on cancelledPickResult filling in failure; just the kind is replaced.
    result.failure->kind =
        *issue == "sysext_location" ? NopayPickFailureKind::sysextLocation : NopayPickFailureKind::sysextApproval;
    co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::pickFailed, .pickResult = std::move(result)};
  }

  std::optional<NopayStart> answer;
  std::optional<NopayError> refusal;
  try {
    // params is passed by copy because the attempt id, offer and planner are needed again below.
    async::Task<NopayStart> requested = requestStartTask(self, params, params.attemptId, detection, race.base->via);
    answer = co_await requested;
  } catch (const NopayError& e) {
    refusal = e;
  }
  if (refusal) co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::refused, .error = refusal};
  const NopayStart start = std::move(*answer);

  // Taken before saving, the door update and the key fetch, so the pick's start time includes
  // them.
  const time::WallTime pickStartedAt = self->_deps.clock->now();
  // Saved before the pick, so that an app restart during it can still find the trial.
  try {
    NopayStoredTrial held;
    held.trialId = start.trialId;
    held.trialSecret = start.trialSecret;
    held.attemptId = params.attemptId;
    held.flow = start.flow;
    held.arm = start.arm;
    held.savedAt = self->_wallMs();
    co_await self->_deps.store->save(held);
  } catch (...) {
    // The trial still runs in memory; a restart will not find it.
  }
  self->_deps.events->setTrial(start.arm, start.flow, start.trialId);
  NopayCorrelation::trialId = start.trialId;

  co_await self->_deps.doors->update(start.doors, start.doorsScope);

  self->_set(self->_machine.onStarted(start));
  self->_setBusy(NopayBusy::picking);

  const std::optional<NopayCountryRef>& direct = start.directCountry;
  self->_deps.checks->setDirectCheckUrl(direct ? direct->checkUrl : std::nullopt);
  // Provisional setup from the start answer, in place while the pick runs; _onConnected replaces
  // it with the confirmed values.
  self->_deps.checks->configure(direct ? std::optional<std::string>(direct->code) : std::nullopt, direct.has_value(),
                                false);

  const NopayTestKey key = co_await self->_deps.keys->current();

  // The trial now exists on the server, so a cancel has to close it there and clear the stored
  // copy.
  if (self->_cancelRequested) {
    co_await closeCancelledPickTask(self);
    co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::pickFailed, .pickResult = cancelledPickResult()};
  }

  NopayPickInput input;
  input.start = start;
  input.key = key;
  input.startedAt = pickStartedAt;
  input.network = kNetwork;
  // The server's flow wins, then the offer's, then flow a.
  input.flow = start.flow ? *start.flow : (params.offer && params.offer->flow ? *params.offer->flow : NopayFlow::a);
  input.planner = params.planner;
  // Weak, so a progress callback kept by the picker doesn't keep the controller alive.
  std::weak_ptr<NopayController> weak = self;
  input.onProgress = [weak](const NopayPickProgress&) {
    auto me = weak.lock();
    if (me && !me->_disposed) me->notifyListeners();
  };
  NopayPickResult result = co_await self->_deps.picker->run(std::move(input));

  // A confirm decides success, even if a cancel came in just before the picker returned.
  if (!result.confirm) {
    const bool cancelled = result.failure && result.failure->kind == NopayPickFailureKind::cancelled;
    if (!self->_cancelRequested && !cancelled) {
      // No route: the started trial and its stored credentials stay for another start.
      self->_deps.events->mode = NopayEventMode::idle;
      self->_setBusy(NopayBusy::none);
      self->_deps.events->flushNow().ignore();
      co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::pickFailed, .pickResult = std::move(result)};
    }
    co_await closeCancelledPickTask(self);
    // After a cancel the picker may still report another failure; the caller is then given the
    // cancelled result instead, so it sees a cancel either way.
    co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::pickFailed,
                                .pickResult = cancelled ? std::move(result) : cancelledPickResult()};
  }

  self->_onConnected(start, result);
  co_return NopayStartOutcome{.kind = NopayStartOutcomeKind::connected, .pickResult = std::move(result)};
}

// Sends at most two requests under the same attempt id: round 0 with the given offer and, if that
// is stale and refreshOffer is set, round 1 with a new one. Each answer or NopayError logs its own
// event, so a stale offer followed by success gives two.
async::Task<NopayStart> NopayController::requestStartTask(Self self, NopayStartParams params, std::string attemptId,
                                                          OtherVpnDetection detection, NopayVia via) {
  std::shared_ptr<const NopayOffer> offer = params.offer;
  for (int round = 0;; ++round) {
    // An offer without an id counts as stale without a request. This also catches a refresh that
    // returned no offer.
    if (!offer || !offer->offerId) throw NopayError(NopayErrorCode::offerStale);
    const NopayClientInfo& info = self->_deps.clientInfo;
    NopayStartRequest request;
    request.attemptId = attemptId;
    request.offerId = *offer->offerId;
    request.platform = "windows";
    request.osVersion = info.osVersion;
    // Cuts the build part: "1.4.0+52" becomes "1.4.0". Without a plus sign, find gives npos and
    // the whole string stays.
    request.appVersion = info.version.substr(0, info.version.find('+'));
    request.build = NopayClientInfo::parseBuild(info.version);
    request.installChannel = info.install;
    request.networkType = std::string(kNetwork);
    request.lang = info.lang;
    request.apiVia = via;
    request.otherVpn = NopayOtherVpn{detection.detected, detection.kind};
    request.flow = offer->flow;
    request.priceShown = params.priceShown;

    // Monotonic, so a change of the wall clock during the request can't distort the measured time.
    const auto sentAt = self->_deps.clock->monotonic();
    std::optional<NopayStart> start;
    // Carried out of the handler because co_await isn't allowed inside a catch block and the retry
    // has to await the new offer.
    std::optional<NopayError> failure;
    try {
      start = co_await self->_deps.api->start(std::move(request));
    } catch (const NopayError& e) {
      failure = e;
    }
    const std::int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(self->_deps.clock->monotonic() - sentAt).count();
    json::Json props = json::Json::object();
    if (start) {
      props["ok"] = true;
      props["ms"] = ms;
      props["http_status"] = 200;
      self->_log("nopay_start_result", std::move(props));
      co_return std::move(*start);
    }
    props["ok"] = false;
    props["ms"] = ms;
    if (failure->httpStatus()) props["http_status"] = *failure->httpStatus();
    props["err_code"] = startErrCode(failure->code());
    props["reason"] = std::string(wireName(failure->code()));
    self->_log("nopay_start_result", std::move(props));
    if (failure->code() == NopayErrorCode::offerStale && round == 0 && params.refreshOffer) {
      offer = co_await params.refreshOffer();
      continue;
    }
    throw *failure;
  }
}

void NopayController::_onConnected(const NopayStart& start, const NopayPickResult& result) {
  const time::WallTime now = _deps.clock->now();
  // Both transitions are made on a local copy, so listeners see one change, straight to the
  // confirmed state.
  NopayState next = _state;
  if (result.connect) next = _machine.onConnectIssued(next, *result.connect, now);
  next = _machine.onConfirmed(next, *result.confirm, now);
  // Set before _beginRunning, so the server's warning times are in place when the trial starts
  // running.
  _warnAt = result.confirm->warnAtS;
  // The confirmed status is newer than the start answer, so its country goes first.
  std::optional<std::string> country = result.confirm->status.directCountry;
  if (!country && start.directCountry) country = start.directCountry->code;
  const NopayFlow flow = start.flow ? *start.flow : NopayFlow::a;
  _deps.checks->configure(country, result.connect ? result.connect->ruDirect : false, flow == NopayFlow::c);
  _set(std::move(next));
  _beginRunning(false);
  json::Json props = json::Json::object();
  if (_state.expiresAt) props["expires_at"] = nopayTimeString(*_state.expiresAt);
  const std::int64_t allowed = result.confirm->status.allowedS;
  // Positive seconds round up: 600 gives 10 minutes, 601 gives 11. Zero stays 0, and negative
  // values truncate toward zero.
  props["minutes"] = allowed <= 0 ? allowed / 60 : (allowed + 59) / 60;
  _log("nopay_timer_started", std::move(props));
  _setBusy(NopayBusy::none);
}

// Each step is best effort: a failed stop or clear doesn't keep the later ones from running, so
// the state ends up blank in any case.
async::Task<void> NopayController::closeCancelledPickTask(Self self) {
  self->_deps.events->mode = NopayEventMode::idle;
  self->_setBusy(NopayBusy::none);
  // The stop depends on the held credentials, so it has to come before the store is cleared.
  if (self->_deps.store->credentials()) {
    try {
      async::Future<NopayStopResult> asked = self->_deps.api->stop(NopayStopReason::cancelPick);
      // Waits at most 5 seconds, so a dead network can't hold up the answer to a cancel. A timeout
      // lands in the same handler as a failed request.
      async::Future<NopayStopResult> bounded = async::timeout(asked, cancelStopBudget);
      co_await bounded;
    } catch (...) {
      // The server ends an unconfirmed trial on its own.
    }
  }
  try {
    co_await self->_deps.store->clear();
  } catch (...) {
  }
  self->_set(NopayState{});
  self->_deps.events->flushNow().ignore();
}

}  // namespace korvel::app
