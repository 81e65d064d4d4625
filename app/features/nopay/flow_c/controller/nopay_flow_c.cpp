/*
 * Builds on NopayFlowA: a start opens a test drive page once connected, and taps on the home card
 * lead to that page, to sign-in or back to flow A's own handling. A start runs as a coroutine that
 * ends in onConnected, which pushes the page through openDrive. `_driveRoute` remembers the pushed
 * page, so a second open is ignored and `_closeDrive` can take it down. The card handlers read a
 * fresh home view on each call and choose by its stage, time left, ladder stage and sign-in state.
 * Seams given to the constructor take precedence over the live engine and the app's own sign-in
 * pages.
 */
#include "app/features/nopay/flow_c/controller/nopay_flow_c.h"

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_c/checks/nopay_c_checks_page.h"
#include "app/features/nopay/flow_c/checks/nopay_custom_checks.h"
#include "app/features/nopay/flow_c/controller/nopay_page_of.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_disclosure.h"
#include "app/utils/navigation/app_routes.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// The sign-in pages as the app has them: the home page's opener for the e-mail forms (it
// does not tell when its page closes), the sign-in page started at once for a provider.
NopayFlowCSeams withDefaults(NopayFlowCSeams seams, const NopayHomeCallbacks& callbacks) {
  // Fills the seam only when it is empty. The lambda copies openSignIn, so it doesn't depend on
  // `callbacks` living on.
  if (!seams.signInPage) {
    seams.signInPage = [openSignIn = callbacks.openSignIn](ui::BuildContext& page,
                                                          std::optional<LoginAutoStart> provider,
                                                          bool signUp) -> async::Future<void> {
      // Without a provider the future is ready at once, so a caller awaiting it goes on while the
      // sign-in page may still be open. With one it completes when the pushed route does, and the
      // route's result is dropped.
      if (!provider) {
        if (openSignIn) openSignIn(signUp);
        return async::makeReadyFuture();
      }
      return AppRoutes::push<bool>(page, app_route::login, provider).then([](const std::optional<bool>&) {});
    };
  }
  return seams;
}

}  // namespace

// `callbacks` isn't moved into the base: withDefaults still reads it afterwards, when `_seams` is
// initialised.
NopayFlowC::NopayFlowC(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options,
                       NopayFlowCSeams seams)
    : NopayFlowA(std::move(engine), callbacks, std::move(options)), _seams(withDefaults(std::move(seams), callbacks)) {}

// Needs the flow to be owned by a shared_ptr already, so it can't be called from the constructor.
NopayFlowC::SelfC NopayFlowC::_self() { return std::static_pointer_cast<NopayFlowC>(shared_from_this()); }

const NopayBcEvents& NopayFlowC::_bcLog() {
  // Made on first use from the engine's sink, then kept, so later calls return the same object.
  if (!_log) _log.emplace(engine->sink());
  return *_log;
}

std::shared_ptr<NopayBcKit> NopayFlowC::_kit() const {
  if (_seams.kit) return _seams.kit();
  return NopayBcLive::of(_live());
}

async::Future<void> NopayFlowC::_endSeen() const {
  if (_seams.endSeen) return _seams.endSeen();
  if (std::shared_ptr<NopayLiveEngine> live = _live()) return live->endSeen();
  return async::makeReadyFuture();
}

// `without` is the stage assumed for a view with no flow B/C part; callers here that pass 1 treat
// such a view as being in the first stage.
int NopayFlowC::_ladder(const NopayHomeView& view, int without) {
  return view.bcView ? view.bcView->stage : without;
}

// ---- start -------------------------------------------------------------------------------

async::Future<void> NopayFlowC::startTapped(NopayPage page, NpTarget target) {
  return startTask(_self(), std::move(page), target);
}

// `self` is taken by value, so the coroutine keeps the flow alive across its awaits.
async::Task<void> NopayFlowC::startTask(SelfC self, NopayPage page, NpTarget target) {
  // A second tap during a start completes at once, with no new attempt and no tap event.
  if (self->_startBusy) co_return;
  self->_startBusy = true;
  std::exception_ptr failure;
  try {
    const std::string attempt = self->_newAttempt();
    self->_events().tap(target);
    if (!_mounted(page)) {
      self->_dropAttempt(attempt);
    } else {
      std::optional<json::Json> disclosure = co_await nopayStartDisclosure(self->engine);
      // Checked again because the page may have gone while the disclosure was awaited.
      if (!_mounted(page)) {
        self->_dropAttempt(attempt);
      } else {
        self->_events().disclosureShown(std::move(disclosure));
        self->_events().disclosureAccepted();
        co_await self->_run(page, attempt);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached on success and on failure alike. The exception is held until the flag is cleared;
  // otherwise one failed start would block all later ones.
  self->_startBusy = false;
  if (failure) std::rethrow_exception(failure);
}

async::Future<void> NopayFlowC::onConnected(NopayPage page, NopayStartResult) {
  // Not awaited, so the start doesn't depend on how long the page stays open.
  if (_mounted(page)) openDrive(page).ignore();
  return async::makeReadyFuture();
}

// ---- the test drive page ------------------------------------------------------------------

bool NopayFlowC::driveOpen() const { return _driveRoute && _driveRoute->isActive(); }

async::Future<void> NopayFlowC::openDrive(NopayPage page) {
  if (driveOpen()) return async::makeReadyFuture();
  ui::BuildContext* context = page ? page() : nullptr;
  if (context == nullptr) return async::makeReadyFuture();
  // The page's actions and the closing handler hold the flow weakly: an open page doesn't keep it
  // alive, and a button pressed after it is gone does nothing.
  const std::weak_ptr<NopayFlowA> weak = weak_from_this();
  // The page's actions run on the page's own context and are not awaited by it.
  NopayCPageAction keep = [weak](ui::BuildContext& on) {
    if (auto self = weak.lock()) self->keep(nopayPageOf(on)).ignore();
  };
  NopayCPageAction signIn = [weak](ui::BuildContext& on) {
    if (auto self = std::static_pointer_cast<NopayFlowC>(weak.lock())) self->signInForStage2(nopayPageOf(on)).ignore();
  };
  // The cast yields null for a kit that isn't a NopayBcLive, such as another kind supplied by the
  // seam.
  NopayCChecksOpened opened = showNopayCChecksPage(
      *context, engine, nopayCustomChecksOf(std::dynamic_pointer_cast<NopayBcLive>(_kit())), std::move(keep),
      std::move(signIn));
  _driveRoute = opened.route;
  const std::weak_ptr<ui::Route> pushed = opened.route;
  opened.closed
      .then([weak, pushed] {
        auto self = std::static_pointer_cast<NopayFlowC>(weak.lock());
        // A later page may have taken the place of this one: only this one is forgotten.
        if (self && self->_driveRoute && self->_driveRoute == pushed.lock()) self->_driveRoute.reset();
      })
      .ignore();
  return async::makeReadyFuture();
}

void NopayFlowC::_closeDrive() {
  // Cleared before the route is removed, so the handler that runs on closing finds nothing left to
  // forget. removeRoute takes out this very route, even if another lies above it.
  std::shared_ptr<ui::Route> route = std::exchange(_driveRoute, nullptr);
  if (!route || !route->isActive()) return;
  if (ui::NavigatorState* navigator = route->navigator()) navigator->removeRoute(route);
}

// ---- the card ------------------------------------------------------------------------------

async::Future<void> NopayFlowC::ctaTapped(NopayPage page) {
  const NopayHomeView view = _view();
  if (view.stage == NopayHomeStage::returnWindow && view.bcView && view.bcView->stage2Offered && !view.signedIn) {
    _events().tap(NpTarget::card);
    return _gate(std::move(page));
  }
  return NopayFlowA::ctaTapped(std::move(page));
}

async::Future<void> NopayFlowC::changeCountry(NopayPage page) {
  const NopayHomeView view = _view();
  // The offer card's link is flow A's: the settings link while the offer shows a problem,
  // else the change-location page; there is no test drive page to open yet.
  if (view.stage == NopayHomeStage::offer) return NopayFlowA::changeCountry(std::move(page));
  // Comes before the bonus hint: with a failed check and a switch left, flow A handles the tap
  // even in the last seconds. With 0 switches left and no unlimited switching, the tap falls
  // through to the cases below.
  if (view.firstFailed() && (view.switchesUnlimited || view.switchesLeft > 0)) {
    return NopayFlowA::changeCountry(std::move(page));
  }
  // The bound is inclusive, and an unknown time left gives no hint. Ladder stage 0 counts as the
  // first stage here.
  if (view.stage == NopayHomeStage::running && view.remainingSeconds && *view.remainingSeconds <= kBonusHintSeconds &&
      _ladder(view, 1) <= 1 && !view.signedIn) {
    _events().tap(NpTarget::bonusHint, view.remainingSeconds);
    return signInForStage2(std::move(page));
  }
  _events().tap(NpTarget::card, view.remainingSeconds);
  return openDrive(std::move(page));
}

async::Future<void> NopayFlowC::warning(NopayPage page, std::int64_t secondsLeft) {
  const NopayHomeView view = _view();
  // A guest in the first stage without the bonus is offered the second stage instead.
  if (view.bonusGranted || view.signedIn || _ladder(view, 1) >= 2) {
    return NopayFlowA::warning(std::move(page), secondsLeft);
  }
  return async::makeReadyFuture();
}

}  // namespace korvel::app
