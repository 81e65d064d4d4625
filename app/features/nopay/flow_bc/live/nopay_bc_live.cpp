/*
 * Adds to the live engine what flows B and C need: a speed measurement, the page's view, pausing,
 * custom site checks and a country list. Controller changes start the measurement, while pages
 * pull everything else through view() and the request methods. The engine is held weakly and
 * locked at each use, so once it is gone the methods fall back to defaults. Per-trial values are
 * kept next to the trial id they belong to, so a new trial does not inherit them.
 */
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_bc/ladder/nopay_c_ladder.h"
#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/services/locations/full_package_list.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// A paused trial still counts as running, so a pause does not stop a speed measurement that is
// due.
bool runningPhase(NopayPhase phase) { return phase == NopayPhase::active || phase == NopayPhase::paused; }

// Without a widgets binding there is no lifecycle to ask, and the app counts as being in the
// foreground.
bool appInForeground() {
  toolkit::ui::WidgetsBinding* binding = toolkit::ui::WidgetsBinding::current();
  return binding == nullptr || binding->lifecycleState() == toolkit::ui::AppLifecycleState::resumed;
}

async::Task<std::optional<std::vector<VpnCountry>>> appCatalogue() {
  async::Task<DataOrFailure<std::vector<VpnCountry>>> reading = getFullPackageList();
  DataOrFailure<std::vector<VpnCountry>> list = co_await reading;
  co_return list.data();
}

}  // namespace

// Registration happens here and not in the constructor because the listener needs a weak pointer
// to the finished object. Being weak, it does not let the controller keep this object alive.
std::shared_ptr<NopayBcLive> NopayBcLive::create(const std::shared_ptr<NopayLiveEngine>& engine) {
  auto kit = std::make_shared<NopayBcLive>(engine);
  std::weak_ptr<NopayBcLive> weak = kit;
  kit->_controllerListener = engine->parts().controller->addListener([weak] {
    if (auto self = weak.lock()) self->_onController();
  });
  return kit;
}

// Gives null for a null engine, and also when the engine's kit is absent or of another type.
std::shared_ptr<NopayBcLive> NopayBcLive::of(const std::shared_ptr<NopayLiveEngine>& engine) {
  return engine ? std::dynamic_pointer_cast<NopayBcLive>(engine->bcKit()) : nullptr;
}

NopayBcLive::NopayBcLive(const std::shared_ptr<NopayLiveEngine>& engine) : _engine(engine) {}

NopayBcLive::~NopayBcLive() = default;

// Can be called repeatedly. The flag goes up first, so timers and tasks that finish later see it
// and leave the state alone. The listener is removed here, not in the destructor.
void NopayBcLive::dispose() {
  if (_disposed) return;
  _disposed = true;
  if (auto engine = _engine.lock()) engine->parts().controller->removeListener(_controllerListener);
  if (_pauser) _pauser->_stopBeats();
  if (_speedTimer) _speedTimer->cancel();
  _speedTimer.reset();
}

void NopayBcLive::_recordError(std::string where, std::string code) const {
  if (auto engine = _engine.lock()) NopayUiEvents(engine->sink()).error(std::move(where), std::move(code));
}

std::optional<std::int64_t> NopayBcLive::_trialId() const {
  auto engine = _engine.lock();
  return engine ? engine->parts().controller->state().trialId : std::nullopt;
}

// ---- speed of flow C ----

void NopayBcLive::_onController() {
  if (_disposed) return;
  auto engine = _engine.lock();
  if (!engine) return;
  const std::shared_ptr<NopayController>& controller = engine->parts().controller;
  const NopayState& s = controller->state();
  // Returning here does not mark the trial as handled, so a later controller notification tries
  // again once the phase is running and nothing is busy.
  if (s.flow != NopayFlow::c || !runningPhase(s.phase) || controller->busy() != NopayBusy::none) return;
  // The controller may notify many times during one trial; comparing ids keeps it to one
  // measurement per trial.
  if (!s.trialId || s.trialId == _speedTrial) return;
  // The old speed is dropped even when no measurer is supplied, so a new trial never shows the
  // previous one's number.
  _speedTrial = s.trialId;
  _speedMbps.reset();
  if (!engine->parts().bc.measureSpeed) return;
  std::weak_ptr<NopayBcLive> weak = weak_from_this();
  const std::int64_t trialId = *s.trialId;
  if (_speedTimer) _speedTimer->cancel();
  // The trial id is captured by value, so the task can tell later whether it still serves the
  // trial it was scheduled for.
  _speedTimer = engine->scheduler()->once(kSpeedDelay, [weak, trialId] {
    auto self = weak.lock();
    if (self && !self->_disposed) speedTask(self, trialId).ignore();
  });
}

// Taking a shared pointer as a parameter keeps the object alive while the coroutine is suspended.
async::Task<void> NopayBcLive::speedTask(Self self, std::int64_t trialId) {
  auto engine = self->_engine.lock();
  if (!engine) co_return;
  const NopayState& s = engine->parts().controller->state();
  // The trial may have ended or been replaced during the delay, so everything is checked again
  // before measuring.
  if (!runningPhase(s.phase) || s.trialId != trialId || self->_speedTrial != trialId) co_return;
  std::optional<std::int64_t> mbps;
  try {
    async::Future<std::optional<std::int64_t>> measuring = engine->parts().bc.measureSpeed();
    mbps = co_await measuring;
  } catch (...) {
    // No speed is shown.
  }
  // The answer belongs to this trial only.
  if (self->_disposed || self->_speedTrial != trialId) co_return;
  // After a failed measurement mbps is still empty, and that is stored too. The engine is then
  // told of the change so that views are built afresh.
  self->_speedMbps = mbps;
  engine->_changed();
}

// ---- view ----

NopayBcView NopayBcLive::view(NopayFlow flow, std::optional<std::int64_t> minutes) {
  // Answers and measured speed are filled in before the engine is locked, so a view made without
  // an engine still carries them; its other fields keep their defaults.
  NopayBcView v;
  v.flow = flow;
  v.answers = _answers;
  v.mbps = _speedMbps;
  auto engine = _engine.lock();
  if (!engine) return v;
  const std::shared_ptr<NopayController>& controller = engine->parts().controller;
  const std::shared_ptr<NopayFeed>& feed = engine->parts().feed;
  const NopayState& s = controller->state();
  const TrialStatus* status = s.status.get();
  const std::optional<NopayStart>& start = feed->start();

  // The caller's minutes win, then those of the feed's start, then 5. The ladder is computed from
  // the same number, so the stage and the shown length agree.
  v.minutes = minutes ? *minutes : start && start->minutes ? *start->minutes : 5;
  const NopayCLadder ladder = nopayCLadder(status, v.minutes);
  v.stage = ladder.stage;
  v.stageSeconds = ladder.stageSeconds;
  v.stage2Minutes = ladder.stage2Minutes;

  // Categories without a result, or with one that lacks "ms", get no entry in checkMs, which keeps
  // "not measured" apart from a value of 0.
  if (const std::optional<json::Json>& results = feed->lastChecks(); results && results->is_object()) {
    for (NopayCheckCategory category : {NopayCheckCategory::foreign, NopayCheckCategory::video,
                                        NopayCheckCategory::social, NopayCheckCategory::messenger,
                                        NopayCheckCategory::localDirect, NopayCheckCategory::speed}) {
      const json::Json* result = jObject(*results, nopayCheckEventKey(category));
      if (result == nullptr) continue;
      if (std::optional<std::int64_t> ms = jInt(*result, "ms")) v.checkMs[category] = *ms;
    }
    // A speed found by the checks replaces the measured one; a result without "mbps" leaves the
    // measured one in place.
    if (const json::Json* speed = jObject(*results, "speed")) {
      if (std::optional<std::int64_t> mbps = jInt(*speed, "mbps")) v.mbps = mbps;
    }
  }

  // The second stage is offered only after a flow C trial has ended with the bonus still
  // available. Session 1 qualifies; session 2 does not, as it already counts as the second stage.
  v.stage2Offered = flow == NopayFlow::c && s.phase == NopayPhase::ended && !engine->endSuppressed() &&
                    status != nullptr && status->bonusAvailable && status->sessionNo < 2;
  const std::optional<NopayPriceShown>& shown = engine->priceShown();
  // The price that was shown decides if it says anything about the pair, then the feed's start;
  // with neither it is false.
  v.pairShown = shown && shown->pairShown ? *shown->pairShown : start ? start->pairAvailable : false;
  v.paused = status != nullptr && status->paused;
  // pauser() creates the pauser on first use, so merely building a view can bring it into being.
  v.pauseCause = pauser().cause();
  if (status != nullptr) v.pauseUntil = status->pauseUntil;
  const NopayBusy busy = controller->busy();
  // The controller being busy is not enough: the feed must also say that a pair is being tried.
  v.pairTrying = (busy == NopayBusy::picking || busy == NopayBusy::starting) && feed->pair();
  return v;
}

std::shared_ptr<const NopayBcView> NopayBcLive::homeView(NopayFlow flow, std::optional<std::int64_t> minutes) {
  return std::make_shared<const NopayBcView>(view(flow, minutes));
}

// ---- pause of flow B ----

NopayBPauser& NopayBcLive::pauser() {
  // Built on first use and kept from then on, so the callbacks are bound to the engine as it was
  // at that first call.
  if (_pauser) return *_pauser;
  auto engine = _engine.lock();
  std::weak_ptr<NopayLiveEngine> weakEngine = engine;
  std::weak_ptr<NopayController> controller = engine ? engine->parts().controller : nullptr;
  // A foreground test supplied by the engine's parts takes precedence over the app's own lifecycle
  // check.
  std::function<bool()> foreground = engine && engine->parts().bc.isForeground ? engine->parts().bc.isForeground
                                                                                : std::function<bool()>(appInForeground);
  _pauser = std::make_unique<NopayBPauser>(NopayBPauser::Deps{
      .send = [weakEngine](NopayHeartbeatPhase phase, NopayPauseCause cause) -> async::Future<TrialStatus> {
        auto engine = weakEngine.lock();
        if (!engine || !engine->parts().bc.heartbeat) {
          // The missing heartbeat is reported as a failed future and not thrown, so the pauser
          // meets it the same way as a failed request.
          return async::makeFailedFuture<TrialStatus>(std::make_exception_ptr(std::runtime_error("no heartbeat")));
        }
        return engine->parts().bc.heartbeat(phase, cause);
      },
      .apply = [controller](const TrialStatus& status) {
        // The status goes to the controller, whose state view() reads for `paused` and
        // `pauseUntil`.
        if (auto held = controller.lock()) held->_apply(status);
      },
      .scheduler = engine ? engine->scheduler()
                          : std::shared_ptr<const NopayScheduler>(std::make_shared<const RealNopayScheduler>()),
      .isForeground = std::move(foreground),
      .onError = [weakEngine](std::string code) {
        if (auto engine = weakEngine.lock()) NopayUiEvents(engine->sink()).error("heartbeat", std::move(code));
      }});
  return *_pauser;
}

std::optional<NopayFlow> NopayBcLive::_flow() const {
  auto engine = _engine.lock();
  if (!engine) return std::nullopt;
  // The controller's flow comes first; the feed's start fills in while the controller has none.
  if (const std::optional<NopayFlow>& flow = engine->parts().controller->state().flow) return flow;
  const std::optional<NopayStart>& start = engine->parts().feed->start();
  return start ? start->flow : std::nullopt;
}

bool NopayBcLive::_pausable() const {
  auto engine = _engine.lock();
  return engine && _flow() == NopayFlow::b && runningPhase(engine->parts().controller->state().phase);
}

// shared_from_this() hands the task its own reference, so the object outlives the wait even if the
// caller lets go.
async::Future<void> NopayBcLive::pause(NopayPauseCause cause) { return pauseTask(shared_from_this(), cause); }

async::Task<void> NopayBcLive::pauseTask(Self self, NopayPauseCause cause) {
  // Outside a running flow B trial the call completes quietly, without an error for the caller.
  if (self->_disposed || !self->_pausable()) co_return;
  try {
    async::Future<bool> opening = self->pauser().start(cause);
    co_await opening;
  } catch (...) {
    // The pauser records its own failures; the caller goes on either way.
  }
}

// Unlike pause(), this does not ask whether the trial is pausable, so a pause can still be ended
// after the phase or flow has changed.
async::Future<void> NopayBcLive::resume() {
  if (_disposed) return async::makeReadyFuture();
  return pauser().end();
}

// ---- custom site checks ----

int NopayBcLive::customChecksLeft() const {
  // The count belongs to one trial. With another trial id the full number is available again, even
  // though _customUsed is only reset by the next checkSite().
  if (_customTrial != _trialId()) return kCustomChecks;
  return std::clamp(kCustomChecks - _customUsed, 0, kCustomChecks);
}

// The order of the checks matters: a malformed address, a used-up limit or a missing checker is
// answered at once and costs no attempt.
async::Future<NopayCheckResult> NopayBcLive::checkSite(std::string address) {
  if (!NopayChecks::parseCustomAddress(address)) {
    return async::makeReadyFuture(NopayCheckResult{.ok = false, .ms = 0, .err = "address"});
  }
  if (customChecksLeft() < 1) return async::makeReadyFuture(NopayCheckResult{.ok = false, .ms = 0, .err = "limit"});
  auto engine = _engine.lock();
  if (!engine || !engine->parts().checks) {
    return async::makeReadyFuture(NopayCheckResult{.ok = false, .ms = 0, .err = kNopayCheckOther});
  }
  const std::optional<std::int64_t> trialId = _trialId();
  if (_customTrial != trialId) {
    _customTrial = trialId;
    _customUsed = 0;
  }
  // Counted before the check starts, so calls made while one is still under way see the lower
  // number, and a site that turns out unreachable uses up an attempt too.
  ++_customUsed;
  return engine->parts().checks->checkCustom(std::move(address));
}

// ---- countries for the quiz's chooser ----

async::Future<std::vector<NopayQuizCountry>> NopayBcLive::countries(std::string languageCode) {
  return countriesTask(shared_from_this(), std::move(languageCode));
}

// Reads the catalogue from the engine's parts when they supply one, otherwise from the app. The
// reader gets a list in every case: an absent catalogue or a failure gives an empty one.
async::Task<std::vector<NopayQuizCountry>> NopayBcLive::countriesTask(Self self, std::string languageCode) {
  std::vector<NopayQuizCountry> list;
  try {
    auto engine = self->_engine.lock();
    std::optional<std::vector<VpnCountry>> catalogue;
    if (engine && engine->parts().bc.catalogue) {
      async::Future<std::optional<std::vector<VpnCountry>>> reading = engine->parts().bc.catalogue();
      catalogue = co_await reading;
    } else {
      async::Task<std::optional<std::vector<VpnCountry>>> reading = appCatalogue();
      catalogue = co_await reading;
    }
    if (!catalogue) co_return list;
    for (const VpnCountry& country : *catalogue) {
      const std::string_view flag = text::trimUnicodeSpace(country.flag);
      // Entries whose trimmed flag is not two characters long are left out: " de " becomes "DE",
      // while an empty or longer code is skipped.
      if (text::codePointCount(flag) != 2) continue;
      NopayQuizCountry entry{.code = text::asciiUpper(flag), .name = country.displayName(languageCode)};
      for (const VpnCity& city : country.cities()) entry.cities.push_back(city.displayName(languageCode));
      list.push_back(std::move(entry));
    }
  } catch (...) {
    // A failure halfway drops the countries gathered so far, so the chooser gets the full list or
    // none.
    co_return std::vector<NopayQuizCountry>{};
  }
  co_return list;
}

}  // namespace korvel::app
