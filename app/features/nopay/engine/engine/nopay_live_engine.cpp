/*
 * Joins the controller's trial state, the feed's records, the offers and the engine's own flags
 * into one cached home view, and runs the start, refresh, on, off and end actions that change
 * them. Each action passes shared_from_this() into a coroutine, so the engine lives until the
 * action finishes. After a wait the coroutines read shared state again, because the offer, the
 * account or the trial may have moved on. Changes funnel through _changed(), which drops the
 * cached view, plans notices, starts or stops the ticker and tells the listeners. An engine has to
 * come from create(), which wires the listeners, and ends with dispose(), which unhooks them.
 */
#include "app/features/nopay/engine/engine/nopay_live_engine.h"

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_engine_rules.h"
#include "app/features/nopay/engine/memories/nopay_end_shown_mark.h"
#include "app/features/nopay/engine/view/nopay_view_inputs.h"
#include "app/features/nopay/identity/records/nopay_envelope.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

std::string typeName(const std::exception_ptr& error) { return async::typeNameOf(error); }

}  // namespace

// The listeners are hooked up here and not in the constructor, because a weak pointer to the
// engine exists only once a shared pointer owns it. They capture it weakly, so the controller, the
// feed and the offers do not keep the engine alive.
std::shared_ptr<NopayLiveEngine> NopayLiveEngine::create(Parts parts) {
  auto engine = std::make_shared<NopayLiveEngine>(std::move(parts));
  std::weak_ptr<NopayLiveEngine> weak = engine;
  auto step = [weak] {
    if (auto self = weak.lock()) self->_changed();
  };
  engine->_controllerListener = engine->_parts.controller->addListener(step);
  engine->_feedListener = engine->_parts.feed->addListener(step);
  engine->_parts.offers->setRecheckListener([weak](const NopayOfferState& state) {
    auto self = weak.lock();
    if (!self) return;
    // A background recheck never replaces the offer under a running trial.
    if (self->_running() || self->_busy()) return;
    // _adopt() alone leaves the cached view as it was; the _changed() after it makes the new offer
    // visible.
    self->_adopt(state);
    self->_changed();
  });
  // Read once per process; a view built before the answer simply has no mark yet.
  engine->_deviceAccountMemory.load().then([weak](const std::optional<bool>& seen) {
    auto self = weak.lock();
    if (!self || self->_disposed) return;
    self->_deviceHadAccount = seen;
    // Kept apart from the answer, which may be empty even after a finished load. view() waits for
    // this flag before it writes the mark.
    self->_deviceAccountsLoaded = true;
    self->_changed();
  }).ignore();
  engine->_loadKept().ignore();
  return engine;
}

// Being signed in answers the question without the stored mark. An empty result means that the
// mark has not loaded or that nothing was stored.
std::optional<bool> NopayLiveEngine::deviceHadAccountBeforeTest() const {
  if (_signedIn) return true;
  return _deviceHadAccount;
}

// The scheduler, cart memory and notices are optional parts, and each gets a default when absent.
// These initialisers read _parts, so _parts must be declared before those members: C++ initialises
// in declaration order, not in the order written here.
NopayLiveEngine::NopayLiveEngine(Parts parts)
    : _parts(std::move(parts)),
      _scheduler(_parts.scheduler ? _parts.scheduler : std::make_shared<const RealNopayScheduler>()),
      _cartMemory(_parts.cartMemory ? _parts.cartMemory : std::make_shared<NopayTestCartMemory>()),
      _notices(_parts.notices ? _parts.notices : std::make_shared<NopayEndNotices>()) {}

// A paused trial counts as running: it keeps the ticker going, holds off background offers and can
// be turned on.
bool NopayLiveEngine::_running() const {
  const NopayPhase phase = _parts.controller->state().phase;
  return phase == NopayPhase::active || phase == NopayPhase::paused;
}

bool NopayLiveEngine::_busy() const { return _parts.controller->busy() != NopayBusy::none; }

// Without a sink of its own the engine logs to the feed. The returned function may be kept for
// longer than the feed lives; events sent after that are dropped.
NopayEventSink NopayLiveEngine::sink() {
  if (_parts.sink) return _parts.sink;
  std::weak_ptr<NopayFeed> feed = _parts.feed;
  return [feed](std::string name, json::Json props) {
    if (auto f = feed.lock()) f->log(std::move(name), std::move(props));
  };
}

void NopayLiveEngine::_record(std::string_view where, std::string_view code, std::optional<std::string> detail) {
  nopayRecordError(sink(), where, code, std::move(detail));
}

// Checks on every read that the held offer is still current, and drops a stale one together with
// its store lookup and the cached view. The pointer leads into _offerState, so it must not be kept
// across a co_await, an _adopt() or a _changed(); call this again instead.
const NopayOfferState* NopayLiveEngine::_offer() {
  if (_offerState && !_parts.offers->isCurrent(*_offerState)) {
    if (_offerState->storePrice) _offerState->storePrice->dispose();
    _offerState.reset();
    _cachedView.reset();
  }
  return _offerState ? &*_offerState : nullptr;
}

void NopayLiveEngine::_adopt(NopayOfferState state) {
  // A load that finished after its state went stale is ignored, so it cannot replace a newer
  // offer.
  if (!_parts.offers->isCurrent(state)) return;
  // The old store lookup is disposed only when the new state brings a different one. Both states
  // may share the same lookup, and disposing it then would stop the one about to be used.
  if (_offerState && _offerState->storePrice && _offerState->storePrice != state.storePrice) {
    _offerState->storePrice->dispose();
  }
  _offerState = std::move(state);
}

// The mark is built from the trial id, the session number and the bonus flag, so having seen one
// session's end does not stand for another's. There is none without a trial id.
std::optional<std::string> NopayLiveEngine::_currentMark() const {
  const NopayState& s = _parts.controller->state();
  if (!s.trialId) return std::nullopt;
  return nopayEndShownMark(*s.trialId, s.sessionNo, s.status && s.status->bonusGranted);
}

void NopayLiveEngine::_trackIpv6() {
  const NopayState& s = _parts.controller->state();
  const std::optional<NopayConnect>& connect = _parts.feed->connect();
  // track() answers a value only when there is something to store, so repeated calls from view()
  // and _changed() do not write each time.
  if (auto save = _ipv6.track(s.trialId, connect ? &*connect : nullptr, s.status)) {
    _ipv6Memory.save(save->trialId, save->recall).ignore();
  }
}

// The common last step of a state change. Fields must be set before the call, because listeners
// may ask for view() from inside notifyListeners(). After dispose() it does nothing, so late
// answers are harmless to call it with.
void NopayLiveEngine::_changed() {
  if (_disposed) return;
  _cachedView.reset();
  // A running trial has an end still to come, so the mark of an earlier end is dropped here and
  // overwritten in the store. Otherwise a restart could bring it back.
  if (_running() && _endShownMark) {
    _endShownMark.reset();
    _startMemory.saveEndShownFor("").ignore();
  }
  _trackIpv6();
  _planNotices();
  // The remaining time moves without any event, so a one-second ticker redraws while a trial runs
  // or work is in progress. A tick only drops the cache and notifies; it does not go through
  // _changed(), so the notices are not planned anew each second. The first change after both have
  // stopped cancels it.
  if (_running() || _busy()) {
    if (!_ticker) {
      std::weak_ptr<NopayLiveEngine> weak = weak_from_this();
      _ticker = _scheduler->periodic(std::chrono::seconds(1), [weak] {
        auto self = weak.lock();
        if (!self || self->_disposed) return;
        self->_cachedView.reset();
        self->notifyListeners();
      });
    }
  } else if (_ticker) {
    _ticker->cancel();
    _ticker.reset();
  }
  notifyListeners();
}

// Only an ended phase can be suppressed. The result depends on _signedIn and _ownVpns as well as
// on the trial, so it can change with no event from the controller.
bool NopayLiveEngine::endSuppressed() const {
  const NopayState& s = _parts.controller->state();
  return nopayEndSuppression(s.phase == NopayPhase::ended, s.status.get(), s.endReason, _signedIn, _ownVpns).has_value();
}

// Answers the cached view or builds a new one. A build also has effects beyond the view: it tracks
// IPv6, may clear the end mark, remembers the cart and may mark the device as used with an
// account.
NopayHomeView NopayLiveEngine::view() {
  // A change of account scope need not reach the engine as an event, so it is compared on each
  // call; otherwise the view of the previous account could come out of the cache.
  const std::int64_t scope = _parts.offers->accountScope();
  if (scope != _viewScope) {
    _viewScope = scope;
    _cachedView.reset();
  }
  if (_cachedView) return *_cachedView;
  _trackIpv6();
  const NopayState& s = _parts.controller->state();
  // Repeats the step from _changed() because view() can be called after the phase moved but before
  // the engine was told.
  if (_running() && _endShownMark) {
    _endShownMark.reset();
    _startMemory.saveEndShownFor("").ignore();
  }
  NopayViewInputs in;
  in.state = s;
  in.busy = _parts.controller->busy();
  in.remainingSeconds = _parts.controller->remainingSeconds();
  in.endSuppressed = endSuppressed();
  // A suppressed end also holds back the keep card, even while the controller has it open.
  in.keepCardDue = _parts.controller->keepCardOpen() && !in.endSuppressed;
  const std::optional<NopayStart>& start = _parts.feed->start();
  const std::optional<NopayConnect>& connect = _parts.feed->connect();
  // These pointers lead into the feed's own optionals, as in.offer leads into _offerState. They
  // are meant for the build below and must not be stored.
  in.start = start ? &*start : nullptr;
  in.connect = connect ? &*connect : nullptr;
  in.checkResults = _parts.feed->chips();
  std::weak_ptr<NopayFeed> feed = _parts.feed;
  // Holds the feed weakly; a call after the feed is gone answers an empty pick view.
  in.pickView = [feed](std::string code, std::string name) {
    auto f = feed.lock();
    return f ? f->view(std::move(code), std::move(name)) : NopayPickView{};
  };
  in.offer = _offer();
  in.store = _parts.store;
  in.language = _parts.language ? _parts.language() : std::string();
  in.signedIn = _signedIn;
  in.ownVpns = _ownVpns;
  in.handedOver = _handedOver;
  in.tunnelOff = _tunnelOff;
  in.turningOff = _turningOff;
  in.applying = _applying;
  in.pendingPlace = _pendingPlace;
  in.switchWaitSeconds = switchWaitSeconds();
  // True only when a checks object exists and has a direct target; without checks the setting has
  // nothing to test against.
  in.localDirectTarget = _parts.checks && _parts.checks->directTarget().has_value();
  in.stageOverride = _stageOverride;
  in.permissionDenied = _permissionDenied;
  in.sysextIssue = _sysextIssue;
  in.pairTried = _pairTried;
  in.singlesProbed = _singlesProbed;
  in.endShownMark = _endShownMark;
  in.ipv6 = _ipv6.state();
  in.ipv6Profile = _ipv6.profile();
  in.endsAt = _localEnd;
  std::weak_ptr<NopayLiveEngine> weak = weak_from_this();
  in.bcView = [weak](NopayFlow flow, std::optional<std::int64_t> minutes) -> std::shared_ptr<const NopayBcView> {
    auto self = weak.lock();
    std::shared_ptr<NopayBcKit> kit = self ? self->bcKit() : nullptr;
    return kit ? kit->homeView(flow, minutes) : nullptr;
  };
  _cachedView = buildNopayHomeView(in);
  // A copy, so the returned view stands even if one of the calls below clears the cache.
  const NopayHomeView built = *_cachedView;
  _rememberCart(built);
  // Waiting for the load keeps its late answer from overwriting this mark, and the test for true
  // limits the store write to the first signed-in view.
  if (_signedIn && _deviceAccountsLoaded && _deviceHadAccount != true) {
    // From now on this device counts as one an account was used on.
    _deviceHadAccount = true;
    _deviceAccountMemory.markSeen().ignore();
  }
  return built;
}

std::vector<NopayLocationOption> NopayLiveEngine::locationOptions() {
  const std::optional<NopayStart>& start = _parts.feed->start();
  return nopayLocationOptions(_parts.controller->state().status.get(), start ? &*start : nullptr,
                              _parts.feed->probes(), nullptr);
}

async::Future<std::optional<NopayStartResult>> NopayLiveEngine::ensureOffer() { return ensureOfferTask(shared_from_this()); }

// An empty result means that a start may go ahead; a value is the final answer for the caller. It
// loads only when the held offer cannot be started.
async::Task<std::optional<NopayStartResult>> NopayLiveEngine::ensureOfferTask(Self self) {
  if (nopayStartable(self->_offer(), self->_parts.store)) co_return std::nullopt;
  try {
    NopayOfferState state = co_await self->_parts.offers->load(true);
    // An answer gone stale during the wait is refused with no error attached, nothing recorded and
    // no stage override.
    if (!self->_parts.offers->isCurrent(state)) co_return NopayStartResult{.kind = NopayStartResultKind::refused};
    self->_adopt(std::move(state));
  } catch (...) {
    self->_record("offer", "exception", typeName(std::current_exception()));
  }
  self->_changed();
  // Asked for again because _changed() has just told the listeners, and the held offer may have
  // been replaced or dropped since.
  const NopayOfferState* held = self->_offer();
  if (nopayStartable(held, self->_parts.store)) co_return std::nullopt;
  // No offer at all counts as an unreachable service and puts the home screen on apiDown. An offer
  // that exists but cannot be started is a refusal, and the stage is left alone.
  if (held == nullptr || !held->offer) {
    std::string detail = held && held->error ? std::string(wireName(held->error->code())) : std::string("no_offer");
    self->_record("start", "offer_unavailable", std::move(detail));
    self->_stageOverride = NopayHomeStage::apiDown;
    self->_changed();
    co_return NopayStartResult{.kind = NopayStartResultKind::unreachable};
  }
  const NopayOffer& offer = *held->offer;
  // An eligible offer only gets this far for want of a price hint: the detail is then "no_price"
  // and the error serverError. One refused for country records that reason's wire name and answers
  // the country error.
  std::string detail = offer.eligible ? std::string("no_price")
                       : offer.reason ? std::string(wireName(*offer.reason))
                                      : std::string("not_eligible");
  self->_record("start", "offer_unavailable", std::move(detail));
  co_return NopayStartResult{.kind = NopayStartResultKind::refused, .error = NopayError(nopayErrorForOfferReason(offer))};
}

async::Future<NopayStartResult> NopayLiveEngine::start(std::string attemptId, bool otherVpnAccepted) {
  return startTask(shared_from_this(), std::move(attemptId), otherVpnAccepted);
}

async::Task<NopayStartResult> NopayLiveEngine::startTask(Self self, std::string attemptId, bool otherVpnAccepted) {
  if (std::optional<NopayStartResult> early = co_await self->ensureOffer()) co_return *early;
  const NopayOfferState* held = self->_offer();
  std::optional<NopayPriceShown> shown = nopayPriceShown(held, self->_parts.store);
  // ensureOffer() approved an offer, but the answer came through a future and the offer may have
  // gone stale on the way, so it is checked once more before anything is reset.
  if (held == nullptr || !held->offer || !shown) {
    self->_record("start", "offer_unavailable", "no_price");
    co_return NopayStartResult{.kind = NopayStartResultKind::refused, .error = NopayError(NopayErrorCode::serverError)};
  }
  // Takes shared ownership, because held points into engine state that the steps below may
  // replace.
  std::shared_ptr<const NopayOffer> offer = held->offer;
  // What the last attempt left behind is cleared before _changed(), so the screen does not show an
  // old failure or old check results next to the new attempt.
  self->_stageOverride.reset();
  self->_permissionDenied = false;
  self->_sysextIssue.reset();
  self->_tunnelOff = false;
  self->_parts.feed->reset();
  self->_changed();

  std::weak_ptr<NopayLiveEngine> weak = self;
  NopayStartParams params{.offer = offer,
                          .priceShown = *shown,
                          .attemptId = std::move(attemptId),
                          .otherVpnAccepted = otherVpnAccepted,
                          .planner = self->_planHook};
  // Keeps the prices exactly as this attempt reports them; a later offer does not alter them.
  self->_priceShown = *shown;
  // Lets the controller fetch a newer offer in the middle of a start. It falls back to the offer
  // the attempt began with when the engine is gone or the load brings none, and a stale answer is
  // returned but not adopted.
  params.refreshOffer = [weak, offer]() -> async::Future<std::shared_ptr<const NopayOffer>> {
    auto self = weak.lock();
    if (!self) return async::makeReadyFuture(offer);
    return self->_parts.offers->load(true).then([weak, offer](const NopayOfferState& state) {
      auto self = weak.lock();
      if (self && self->_parts.offers->isCurrent(state)) self->_adopt(state);
      return state.offer ? state.offer : offer;
    });
  };
  NopayStartOutcome outcome;
  try {
    outcome = co_await self->_parts.controller->startTrial(std::move(params));
  } catch (...) {
    // An exception ends like an unreachable service: the caller gets a result value, and the home
    // screen shows apiDown.
    self->_record("start", "exception", typeName(std::current_exception()));
    self->_stageOverride = NopayHomeStage::apiDown;
    self->_changed();
    co_return NopayStartResult{.kind = NopayStartResultKind::unreachable};
  }

  // Busy and otherVpn return without touching the stage, since the screen that asked handles them.
  // Only connected leaves the switch; the other kinds return from inside it.
  switch (outcome.kind) {
    case NopayStartOutcomeKind::busy:
      co_return NopayStartResult{.kind = NopayStartResultKind::busy};
    case NopayStartOutcomeKind::unreachable:
      self->_stageOverride = NopayHomeStage::apiDown;
      self->_changed();
      co_return NopayStartResult{.kind = NopayStartResultKind::unreachable};
    case NopayStartOutcomeKind::otherVpn:
      co_return NopayStartResult{.kind = NopayStartResultKind::otherVpn, .otherVpn = outcome.otherVpn};
    case NopayStartOutcomeKind::pickFailed: {
      // A pick that failed without saying why is treated as allFailed.
      const NopayPickFailureKind kind = outcome.pickResult && outcome.pickResult->failure
                                            ? outcome.pickResult->failure->kind
                                            : NopayPickFailureKind::allFailed;
      NopayStartResultKind result = NopayStartResultKind::pickFailed;
      // Cancelling is the user's own choice, so it sets no flag and no failed stage. The
      // permission and system extension cases set their own field instead of the stage override,
      // and only the rest end in failed.
      if (kind == NopayPickFailureKind::cancelled) {
        result = NopayStartResultKind::cancelled;
      } else if (kind == NopayPickFailureKind::permissionDenied) {
        self->_permissionDenied = true;
        result = NopayStartResultKind::permissionDenied;
      } else if (kind == NopayPickFailureKind::sysextApproval) {
        self->_sysextIssue = NopaySysextIssue::approval;
        result = NopayStartResultKind::sysextApproval;
      } else if (kind == NopayPickFailureKind::sysextLocation) {
        self->_sysextIssue = NopaySysextIssue::location;
        result = NopayStartResultKind::sysextLocation;
      } else {
        self->_stageOverride = NopayHomeStage::failed;
        // These two tell the failed view what was tried. A pair counts as tried when at least one
        // entry worked or when the feed holds a pair; probes of kinds single, single and pair give
        // a singles count of 2.
        self->_pairTried = (outcome.pickResult && outcome.pickResult->entriesOk > 0) || self->_parts.feed->pair();
        int singles = 0;
        for (const auto& [label, row] : self->_parts.feed->probes()) {
          if (row.kind == "single") ++singles;
        }
        self->_singlesProbed = singles;
      }
      self->_changed();
      co_return NopayStartResult{.kind = result};
    }
    case NopayStartOutcomeKind::refused: {
      if (outcome.error && outcome.error->action() == NopayErrorAction::showOffline) {
        self->_stageOverride = NopayHomeStage::offline;
      } else if (outcome.error && outcome.error->action() == NopayErrorAction::hideCard) {
        // The refresh loads the offer again, so the card follows the refusal. The original error
        // is still what the caller gets.
        co_await self->refresh(self->_signedIn);
      }
      self->_changed();
      co_return NopayStartResult{.kind = NopayStartResultKind::refused, .error = outcome.error};
    }
    case NopayStartOutcomeKind::connected:
      break;
  }
  // Stored under its trial so that refreshTask can give it back to the feed after a restart.
  if (const std::optional<NopayStart>& start = self->_parts.feed->start()) self->_startMemory.save(*start).ignore();
  if (const std::optional<NopayConnect>& connect = self->_parts.feed->connect()) self->_keepProfile(*connect).ignore();
  // Notes that the offer was already forgotten for this trial, so that a later refresh does not
  // forget a newer offer on its account.
  self->_offerTrialId = self->_parts.controller->state().trialId;
  try {
    // The trial is connected by now, so a failure to forget the offer is swallowed and does not
    // turn the result into an error.
    co_await self->_parts.offers->forgetOffer();
  } catch (...) {
  }
  self->_changed();
  const bool pair = outcome.pickResult && outcome.pickResult->mode == NopayMode::pair;
  co_return NopayStartResult{.kind = NopayStartResultKind::connected, .pair = pair};
}

async::Future<void> NopayLiveEngine::refresh(bool signedIn) { return refreshTask(shared_from_this(), signedIn); }

// Runs in a fixed order: restore or resume the trial, recall stored records, check the tunnel
// after a restore, close a suppressed end, resume a second session, then load an offer. Later
// steps rely on the phase and records that the earlier ones settled.
async::Task<void> NopayLiveEngine::refreshTask(Self self, bool signedIn) {
  // Signed out at the refresh before: where a second stage of flows B and C resumes.
  const bool freshSignIn = signedIn && self->_refreshedOnce && !self->_signedIn;
  // Overwritten only after freshSignIn has compared it with the old value. The first refresh of a
  // process is not a fresh sign-in even when signed in, because _refreshedOnce is still false
  // then.
  self->_signedIn = signedIn;
  self->_refreshedOnce = true;
  bool afterRestore = false;
  try {
    if (!self->_restoredOnce) {
      // Set before the wait, so a second refresh that comes in meanwhile resumes and does not
      // restore again. A restore that throws is not repeated either.
      self->_restoredOnce = true;
      co_await self->_parts.controller->restore();
      afterRestore = self->_running();
      self->_restoredRunning = afterRestore;
    } else {
      co_await self->_parts.controller->onResume();
    }
  } catch (...) {
    afterRestore = false;
  }

  // Recall what a restart forgot: the start answer, the end the user has seen, IPv6.
  const NopayState s = self->_parts.controller->state();
  // s is a copy, so the trial id asked about stays the same over the waits below. The stored
  // answer is loaded only when the feed has none for this trial.
  if (s.trialId && s.phase != NopayPhase::none &&
      !(self->_parts.feed->start() && self->_parts.feed->start()->trialId == *s.trialId)) {
    std::optional<NopayStart> recalled = co_await self->_startMemory.load(*s.trialId);
    // A start answer that reached the feed during the load wins over the recalled one.
    if (recalled && !self->_parts.feed->start()) self->_parts.feed->onStart(*recalled);
  }
  if (s.trialId && !self->_running() && !self->_endShownMark) {
    std::optional<std::string> mark = co_await self->_startMemory.loadEndShownFor();
    const NopayState& now = self->_parts.controller->state();
    // The mark is taken over only if, after the wait, the same trial is still current and not
    // running, no newer mark was set, and the stored one belongs to this trial.
    if (mark && !self->_endShownMark && now.trialId == s.trialId && !self->_running() &&
        nopayEndShownMarkIsFor(*mark, *s.trialId)) {
      self->_endShownMark = mark;
    }
  }
  if (s.trialId && self->_running()) {
    std::optional<NopayIpv6Recall> recall = co_await self->_ipv6Memory.load(*s.trialId);
    // The recalled values are merged with what was tracked in the meantime; a result that differs
    // enough to be kept is written back.
    if (auto save = self->_ipv6.recalled(*s.trialId, recall)) {
      self->_ipv6Memory.save(save->trialId, save->recall).ignore();
    }
    self->_changed();
  }

  // Only a restore that found a running trial gets here. The trial's state says nothing about the
  // tunnel itself, so the platform is asked whether it is up.
  if (afterRestore) {
    // Set before the checks run below, so that their direct check uses the URL of the recalled
    // start answer, or none.
    if (self->_parts.checks) {
      const std::optional<NopayStart>& start = self->_parts.feed->start();
      self->_parts.checks->setDirectCheckUrl(start && start->directCountry ? start->directCountry->checkUrl
                                                                          : std::nullopt);
    }
    bool connected = false;
    try {
      async::Future<NopayTunnelState> asking = self->_parts.native->trialState();
      connected = (co_await asking).connected;
    } catch (...) {
      // Unknown counts as down: the home screen offers to turn it on again.
    }
    if (!connected) {
      self->_tunnelOff = true;
    } else if (self->_parts.checks) {
      try {
        async::Task<NopayCheckRun> pass = self->_parts.checks->run(NopayCheckRunKind::change, kChecksTimeout);
        co_await pass;
      } catch (...) {
        self->_record("checks", "exception", typeName(std::current_exception()));
      }
    }
    self->_changed();
  }

  self->_noteExistingCustomer();
  {
    async::Task<void> closing = closeSuppressedEndTask(self);
    co_await closing;
  }
  const std::optional<NopayFlow> flow = self->_parts.controller->state().flow;
  // Flow a has no second stage to resume. The sign-in must have happened since the last refresh,
  // and the second session must still be due.
  if (freshSignIn && flow && *flow != NopayFlow::a && self->secondSessionDue()) {
    if (std::shared_ptr<NopayBcKit> kit = self->bcKit()) {
      try {
        async::Future<bool> resuming = kit->resumeStage2();
        co_await resuming;
      } catch (...) {
        // The kit records its own failures.
      }
    }
  }

  if (!self->_running() && !self->_busy()) {
    try {
      const std::optional<std::int64_t> trialId = self->_parts.controller->state().trialId;
      // The offer is forgotten once per trial id. If the controller reports trial 7 and
      // _offerTrialId is empty, it is forgotten now, and the next refresh with 7 skips this. The
      // load comes after, so it does not start from the offer that led to that trial.
      if (trialId && trialId != self->_offerTrialId) {
        self->_offerTrialId = trialId;
        co_await self->_parts.offers->forgetOffer();
      }
      NopayOfferState state = co_await self->_parts.offers->load(false);
      if (!self->_parts.offers->isCurrent(state)) co_return;
      self->_adopt(std::move(state));
    } catch (...) {
      // The card keeps what it showed.
    }
  }
  self->_changed();
}

async::Future<bool> NopayLiveEngine::turnOn() { return turnOnTask(shared_from_this()); }

// Answers whether the tunnel came up, not whether its checks passed. It needs a running trial with
// a status and a tunnel that was not handed over.
async::Task<bool> NopayLiveEngine::turnOnTask(Self self) {
  if (self->_handedOver || !self->_parts.controller->state().status || !self->_running()) co_return false;
  self->_applying = true;
  self->_changed();
  bool up = false;
  try {
    // After a restart the engine may hold no envelope, so the saved profile of this trial is read.
    if (!self->_envelope && self->_parts.trialStore) {
      if (const std::optional<std::int64_t> trialId = self->_parts.controller->state().trialId) {
        std::optional<NopayTrialStore::Profile> saved;
        try {
          saved = co_await self->_parts.trialStore->loadProfile(*trialId);
        } catch (...) {
          // An unreadable profile is the same as none.
        }
        std::optional<NopayEnvelope> envelope = saved ? NopayEnvelope::tryFromJson(saved->envelope) : std::nullopt;
        // Checked again after the wait: an envelope set meanwhile stays, along with its own mode.
        // A saved mode that cannot be read becomes single.
        if (envelope && !self->_envelope) {
          self->_envelope = std::make_shared<const NopayEnvelope>(std::move(*envelope));
          self->_mode = modeFromWire(saved->mode).value_or(NopayMode::single);
        }
      }
    }
    if (!self->_envelope || !self->_parts.starter) {
      self->_record("turn_on", "no_profile");
    } else {
      async::Future<NopayTunnelOutcome> starting = self->_parts.starter->start(*self->_envelope, self->_mode, kTunnelWait);
      const NopayTunnelOutcome outcome = co_await starting;
      // Assigned on every outcome, so the issue shown belongs to this attempt and not to an
      // earlier one.
      self->_sysextIssue = nopaySysextIssueFor(outcome.errCode ? std::optional<std::string_view>(*outcome.errCode)
                                                               : std::nullopt);
      if (!outcome.ok) {
        self->_record("turn_on", outcome.errCode.value_or("tunnel_start"), outcome.errStage);
      } else {
        // From here the tunnel is up: a failure of the checks or the status only gets recorded.
        up = true;
        self->_tunnelOff = false;
        self->_tunnelCameUp();
        // The new tunnel is judged by its own checks only.
        self->_parts.feed->clearChecks();
        if (self->_parts.checks) {
          async::Task<NopayCheckRun> pass = self->_parts.checks->run(NopayCheckRunKind::change, kChecksTimeout, true);
          co_await pass;
        }
        co_await self->_parts.controller->refreshStatus();
      }
    }
  } catch (const NopayError& error) {
    self->_record("turn_on", wireName(error.code()));
  } catch (...) {
    self->_record("turn_on", "exception", typeName(std::current_exception()));
  }
  // Both catches lead here too, so a failed attempt does not leave the screen in its applying
  // state.
  self->_applying = false;
  self->_changed();
  co_return up;
}

async::Future<void> NopayLiveEngine::turnOff() { return turnOffTask(shared_from_this()); }

async::Task<void> NopayLiveEngine::turnOffTask(Self self) {
  // _turningOff makes an overlapping second call return at once; it does not wait for the first
  // one to finish.
  if (self->_tunnelOff || self->_handedOver || self->_turningOff) co_return;
  self->_turningOff = true;
  self->_changed();
  try {
    co_await self->_parts.native->pauseTrial();
  } catch (...) {
    // The tunnel counts as off either way: the next turnOn starts it afresh.
  }
  self->_tunnelOff = true;
  self->_turningOff = false;
  self->_changed();
}

// The flag is set before the stop is sent, so turnOn() and turnOff() already refuse and
// secondSessionDue() answers false while the tunnel goes down. The stop is not awaited and its
// failure is ignored.
void NopayLiveEngine::handOverTunnel() {
  _handedOver = true;
  _changed();
  _parts.native->stopTrial().ignore();
}

async::Future<void> NopayLiveEngine::endSeen() { return endSeenTask(shared_from_this()); }

async::Task<void> NopayLiveEngine::endSeenTask(Self self) {
  // The mark is taken before the controller's endSeen(), while its state still describes the end
  // the user saw. It is set in memory first, so the next view has it without waiting for the
  // store.
  if (std::optional<std::string> mark = self->_currentMark()) {
    self->_endShownMark = mark;
    self->_startMemory.saveEndShownFor(*mark).ignore();
  }
  self->_changed();
  try {
    co_await self->_parts.controller->endSeen();
  } catch (...) {
  }
  // With no trial running, this refresh also loads the offer that can follow the ended trial. It
  // runs even when the controller's endSeen() failed.
  co_await self->refresh(self->_signedIn);
}

async::Future<bool> NopayLiveEngine::offerAvailable() { return offerAvailableTask(shared_from_this()); }

// A startable offer answers true at once. A running or busy engine answers false without loading,
// which keeps the offer under a trial untouched.
async::Task<bool> NopayLiveEngine::offerAvailableTask(Self self) {
  if (nopayStartable(self->_offer(), self->_parts.store)) co_return true;
  if (self->_running() || self->_busy()) co_return false;
  try {
    NopayOfferState state = co_await self->_parts.offers->load(true);
    if (!self->_parts.offers->isCurrent(state)) co_return false;
    self->_adopt(std::move(state));
  } catch (...) {
    // No offer to show: the answer comes from what the engine still holds.
  }
  self->_changed();
  // After a load the built view has the last word: an offer that arrived still answers false when
  // another stage is shown over it.
  co_return self->view().stage == NopayHomeStage::offer;
}

void NopayLiveEngine::setOwnVpns(int count, std::string account) {
  // A service bought meanwhile for the same account: the tested route is no longer for sale.
  if (account == _ownVpnsAccount && !account.empty() && count > _ownVpns) forgetTestCart().ignore();
  _ownVpnsAccount = std::move(account);
  // The account is stored even when the count stays the same, so the next comparison is made
  // against the right one. A new count only drops the cached view; listeners are not told.
  if (count == _ownVpns) return;
  _ownVpns = count;
  _cachedView.reset();
}

// Holds only after a first session: an ended trial with sessionNo 2 answers false. The bonus
// window must be open as well, and a suppressed end rules it out.
bool NopayLiveEngine::secondSessionDue() const {
  const NopayState& s = _parts.controller->state();
  return !_handedOver && s.phase == NopayPhase::ended && s.trialId && s.sessionNo <= 1 && !_busy() &&
         _parts.controller->bonusWindowOpen() && !endSuppressed();
}

void NopayLiveEngine::clearStartFailure() {
  _stageOverride.reset();
  _permissionDenied = false;
  _sysextIssue.reset();
  _changed();
}

// Ends the attempt's events only if the feed still carries this id, so a late call for an earlier
// attempt cannot end a newer one. An attempt that is under way or already led to a running trial
// is left alone.
void NopayLiveEngine::dropAttempt(const std::string& attemptId) {
  if (_running() || _busy()) return;
  const std::shared_ptr<NopayEvents>& events = _parts.feed->events();
  if (events && events->attemptId() == attemptId) events->endAttempt();
}

// Built on first use, because the maker needs a shared pointer to the finished engine. Callers
// must expect null: after dispose(), or when no maker was given.
std::shared_ptr<NopayBcKit> NopayLiveEngine::bcKit() {
  if (_disposed) return nullptr;
  if (!_bc && _parts.bc.make) _bc = _parts.bc.make(shared_from_this());
  return _bc;
}

void NopayLiveEngine::dispose() {
  if (_disposed) return;
  // Set before anything is torn down, so that callbacks set off by the steps below find the engine
  // disposed and return early.
  _disposed = true;
  if (_bc) _bc->dispose();
  _planHook = nullptr;
  if (_ticker) _ticker->cancel();
  _ticker.reset();
  // The controller, feed and offers are shared parts that may outlive the engine, so its listeners
  // are taken off here. The base class is disposed last, once nothing can notify through it any
  // more.
  _parts.controller->removeListener(_controllerListener);
  _parts.feed->removeListener(_feedListener);
  _parts.offers->setRecheckListener(nullptr);
  ChangeNotifier::dispose();
}

}  // namespace korvel::app
