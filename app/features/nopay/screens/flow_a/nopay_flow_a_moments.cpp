// NopayFlowA: the engine's moments (time warnings, the bonus, the end) and what they offer.

#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/screens/ended/nopay_ended_page.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a_tasks.h"
#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

// Needs a controller already owned by a shared_ptr: shared_from_this throws std::bad_weak_ptr
// otherwise, so none of these operations can run from a constructor.
async::Future<void> NopayFlowA::signIn(NopayPage page) { return Tasks::signIn(shared_from_this(), std::move(page)); }

async::Future<void> NopayFlowA::promptKeepAfterBonus(NopayPage page) {
  return Tasks::promptKeep(shared_from_this(), std::move(page));
}

async::Future<void> NopayFlowA::warning(NopayPage page, std::int64_t secondsLeft) {
  return Tasks::warning(shared_from_this(), std::move(page), secondsLeft);
}

async::Future<void> NopayFlowA::showEnd(NopayPage page, NopayEndInfo info) {
  return Tasks::end(shared_from_this(), std::move(page), std::move(info));
}

async::Task<void> NopayFlowA::Tasks::signIn(Self self, NopayPage page) {
  const async::Future<void> signedIn = self->keepFlow->signInForBonus(page);
  co_await signedIn;
  // The sign-in flow can end without a sign-in, so the view is read again here; someone who is
  // still a guest gets no offer.
  if (!_mounted(page) || !self->_view().signedIn) co_return;
  const async::Future<void> prompted = self->promptKeepAfterBonus(page);
  co_await prompted;
}

async::Task<void> NopayFlowA::Tasks::promptKeep(Self self, NopayPage page) {
  // These checks come before _keepPrompted is set, so a call turned away here, for example while a
  // checkout is busy, leaves the one prompt for a later call.
  if (self->_lastMinuteOpen || self->_endShowing || self->_keepPrompted) co_return;
  if (self->keepFlow->busy() || self->keepFlow->checkoutOpened()) co_return;
  const NopayHomeView view = self->_view();
  if (!view.signedIn) co_return;
  // An empty ownServiceCount callback counts as no own services, and the offer goes on.
  if (self->callbacks.ownServiceCount && self->callbacks.ownServiceCount() > 0) co_return;
  if (view.stage != NopayHomeStage::running && view.stage != NopayHomeStage::vpnOff &&
      view.stage != NopayHomeStage::returnWindow) {
    co_return;
  }
  if (!_mounted(page)) co_return;
  // Set before the sheet opens and not reset afterwards: choosing later, or losing the page while
  // the sheet is up, uses up the prompt too.
  self->_keepPrompted = true;
  // Held until the coroutine ends, so a warning is turned away during the sheet and also during
  // the keep started from it.
  NopayFlagGuard open(self->_lastMinuteOpen);
  const NopayLastMinuteChoice choice = co_await showNopayLastMinute(*page(), self->engine, true);
  if (!_mounted(page)) co_return;
  switch (choice) {
    case NopayLastMinuteChoice::later:
      self->_events().tap(NpTarget::later);
      break;
    case NopayLastMinuteChoice::keep: {
      const async::Future<void> kept = self->keep(page, false, NpRegisterReason::bonus);
      co_await kept;
      break;
    }
    case NopayLastMinuteChoice::signin:
      break;
  }
}

async::Task<void> NopayFlowA::Tasks::warning(Self self, NopayPage page, std::int64_t secondsLeft) {
  if (self->_lastMinuteOpen || self->_endShowing || self->keepFlow->busy()) co_return;
  // With the bonus granted, a warning at 600 seconds opens the early sheet. One at 300 after that
  // is no longer early and ends on the next line, while one at 45 opens the last-minute sheet
  // whatever _earlyShown says. 601 opens nothing.
  const bool early = secondsLeft >= 61 && secondsLeft <= 600 && self->_view().bonusGranted && !self->_earlyShown;
  if (secondsLeft > 60 && !early) co_return;
  if (!_mounted(page)) co_return;
  // Set only once the page is known to be there, so a warning that finds no page doesn't use up
  // the early sheet.
  if (early) self->_earlyShown = true;
  NopayFlagGuard open(self->_lastMinuteOpen);
  const NopayLastMinuteChoice choice = co_await showNopayLastMinute(*page(), self->engine, early);
  if (!_mounted(page)) co_return;
  const NopayUiEvents events = self->_events();
  switch (choice) {
    case NopayLastMinuteChoice::later:
      events.tap(NpTarget::later);
      break;
    case NopayLastMinuteChoice::signin: {
      events.tap(NpTarget::bonusHint);
      const async::Future<void> signedIn = self->signIn(page);
      co_await signedIn;
      break;
    }
    case NopayLastMinuteChoice::keep: {
      const async::Future<void> kept = self->keep(page);
      co_await kept;
      break;
    }
  }
}

async::Task<void> NopayFlowA::Tasks::end(Self self, NopayPage page, NopayEndInfo info) {
  if (self->_endShowing || !_mounted(page)) co_return;
  NopayFlagGuard showing(self->_endShowing);
  const std::optional<NpEndAction> action = co_await showNopayEndedPage(*page(), self->engine, std::move(info));
  // Comes before the page check, so the live engine learns that the end was seen even if the page
  // has gone. Only the bonus answer waits for this to finish before its sign-in starts. An empty
  // action compares unequal to bonus and takes the branch that doesn't wait.
  if (const std::shared_ptr<NopayLiveEngine> live = self->_live()) {
    if (action == NpEndAction::bonus) {
      co_await live->endSeen();
    } else {
      live->endSeen().ignore();
    }
  }
  if (!_mounted(page) || !action) co_return;
  switch (*action) {
    case NpEndAction::keep: {
      const async::Future<void> kept = self->keep(page);
      co_await kept;
      break;
    }
    case NpEndAction::cardTrial: {
      // Same path as keep, but with preferTrial set; the reason stays at its default.
      const async::Future<void> kept = self->keep(page, true);
      co_await kept;
      break;
    }
    case NpEndAction::bonus: {
      const async::Future<void> signedIn = self->signIn(page);
      co_await signedIn;
      break;
    }
    case NpEndAction::later:
      break;
  }
}

bool nopayQuizMayOpen(ui::BuildContext& context) {
  ui::ModalRoute* route = ui::ModalRoute::of(context);
  return route == nullptr || route->isCurrent();
}

}  // namespace korvel::app
