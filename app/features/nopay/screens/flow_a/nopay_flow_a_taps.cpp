// NopayFlowA: the home screen's taps (ring, card, change-country link, trial row) and keep.

#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a_tasks.h"
#include "app/features/nopay/screens/picking/nopay_picking_page.h"
#include "app/features/nopay/screens/sheets/nopay_unavailable_sheet.h"
#include "app/features/nopay/settings/nopay_server_settings_page.h"
#include "app/features/nopay/settings/server_settings/nopay_change_location_opener.h"
#include "app/services/platform_hints/vpn_permission_settings.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Future<void> NopayFlowA::ringTapped(NopayPage page) { return Tasks::ring(shared_from_this(), std::move(page)); }

async::Future<void> NopayFlowA::ctaTapped(NopayPage page) { return Tasks::cta(shared_from_this(), std::move(page)); }

async::Future<void> NopayFlowA::changeCountry(NopayPage page) {
  return Tasks::country(shared_from_this(), std::move(page));
}

async::Future<void> NopayFlowA::gearTapped(NopayPage page) { return Tasks::gear(shared_from_this(), std::move(page)); }

async::Future<void> NopayFlowA::_turnOn(NopayPage page) { return Tasks::turnOn(shared_from_this(), std::move(page)); }

async::Future<void> NopayFlowA::keep(NopayPage page, bool preferTrial, NpRegisterReason reason) {
  return Tasks::keep(shared_from_this(), std::move(page), preferTrial, reason);
}

void NopayFlowA::rowTapped(NopayPage page) {
  // The tap is recorded in every stage, though only the picking stage has a page to bring back.
  _events().tap(NpTarget::trialRow);
  if (_view().stage == NopayHomeStage::picking) reopenPicking(std::move(page));
}

void NopayFlowA::reopenPicking(NopayPage page) {
  // Nothing waits between the page check and the use of page() below, so the context can't go away
  // in between.
  if (!_picksOnPage() || pickingOpen() || !_mounted(page)) return;
  _pickingRoute = showNopayPickingPage(*page(), engine);
}

// A failed, offline or API-down start: its marks are cleared and the start runs again.
async::Task<void> NopayFlowA::Tasks::retry(Self self, NopayPage page) {
  // Must come before the new start. It also precedes the page check, so the marks go even when the
  // page has gone and no start follows.
  self->_clearStartFailure();
  if (!_mounted(page)) co_return;
  const async::Future<void> started = self->startTapped(page, NpTarget::retry);
  co_await started;
}

async::Task<void> NopayFlowA::Tasks::ring(Self self, NopayPage page) {
  const NopayUiEvents events = self->_events();
  // This one reading picks the branch and supplies the seconds for the tap events; the stop below
  // takes a fresh one after its dialog.
  const NopayHomeView view = self->_view();
  switch (view.stage) {
    case NopayHomeStage::offer: {
      // No tap is recorded in this branch; the ring is passed on as the start's target instead.
      const async::Future<void> started = self->startTapped(page, NpTarget::ring);
      co_await started;
      break;
    }
    case NopayHomeStage::picking:
      events.tap(NpTarget::ring);
      self->reopenPicking(page);
      break;
    case NopayHomeStage::running: {
      events.tap(NpTarget::ring, view.remainingSeconds);
      if (!_mounted(page)) co_return;
      const bool stop = co_await NopayDialogs::stopVpn(*page(), events);
      if (!stop) co_return;
      // The countdown goes on while the dialog is open, so the seconds are read again: a ring
      // tapped at 120 and confirmed 15 seconds later records about 105. The page isn't checked,
      // because nothing after this uses it and a confirmed stop should still go through.
      events.stopTapped(self->_view().remainingSeconds);
      co_await self->engine->turnOff();
      break;
    }
    case NopayHomeStage::vpnOff: {
      events.tap(NpTarget::ring, view.remainingSeconds);
      const async::Future<void> on = self->_turnOn(page);
      co_await on;
      break;
    }
    case NopayHomeStage::failed:
    case NopayHomeStage::offline:
    case NopayHomeStage::apiDown: {
      const async::Future<void> again = retry(self, page);
      co_await again;
      break;
    }
    case NopayHomeStage::hidden:
    // In the return window the ring does nothing and records no tap, while the card's button still
    // leads to keep.
    case NopayHomeStage::returnWindow:
      break;
  }
}

// Follows the stages as the ring does, with two main differences: while the test drive runs it
// leads to keep instead of the stop dialog, and during picking it does nothing.
async::Task<void> NopayFlowA::Tasks::cta(Self self, NopayPage page) {
  const NopayHomeView view = self->_view();
  switch (view.stage) {
    case NopayHomeStage::offer: {
      const async::Future<void> started = self->startTapped(page);
      co_await started;
      break;
    }
    case NopayHomeStage::running:
    case NopayHomeStage::returnWindow: {
      // Goes through the virtual keep, so a subclass's version is used; the tap isn't recorded
      // here.
      const async::Future<void> kept = self->keep(page);
      co_await kept;
      break;
    }
    case NopayHomeStage::vpnOff: {
      self->_events().tap(NpTarget::card, view.remainingSeconds);
      const async::Future<void> on = self->_turnOn(page);
      co_await on;
      break;
    }
    case NopayHomeStage::failed:
    case NopayHomeStage::offline:
    case NopayHomeStage::apiDown: {
      const async::Future<void> again = retry(self, page);
      co_await again;
      break;
    }
    case NopayHomeStage::hidden:
    case NopayHomeStage::picking:
      break;
  }
}

async::Task<void> NopayFlowA::Tasks::turnOn(Self self, NopayPage page) {
  const bool on = co_await self->engine->turnOn();
  if (on || !_mounted(page)) co_return;
  const std::shared_ptr<NopayLiveEngine> live = self->_live();
  // The off engine has no live engine behind it, so it never has an issue here and a refusal goes
  // to the unavailable sheet.
  const std::optional<NopaySysextIssue> issue = live ? live->sysextIssue() : std::nullopt;
  if (issue) {
    const bool retry = co_await NopayDialogs::sysext(*page(), self->_events(), *issue);
    if (retry && _mounted(page)) {
      // One more try only: its result is dropped, so a second refusal opens no further dialog or
      // sheet from here.
      const bool ignored = co_await self->engine->turnOn();
      (void)ignored;
    }
    co_return;
  }
  // The sheet's answer changes nothing here; the wait only keeps the operation open until the
  // sheet is done.
  const NopayUnavailableAction ignored =
      co_await showNopayUnavailable(*page(), self->engine, NopayUnavailableKind::later);
  (void)ignored;
}

async::Task<void> NopayFlowA::Tasks::country(Self self, NopayPage page) {
  const NopayUiEvents events = self->_events();
  const NopayHomeView view = self->_view();
  // The denied permission is checked first, so it wins when a system-extension issue is present
  // too. Outside the offer stage neither counts, and the link opens the location change.
  if (view.stage == NopayHomeStage::offer && view.permissionDenied) {
    events.error("permission", "os_denied", std::string("card_open_settings"));
    // Takes no page, so no page check is needed; whether the settings opened makes no difference
    // here.
    const bool ignored = co_await openVpnPermissionSettings();
    (void)ignored;
    co_return;
  }
  if (view.stage == NopayHomeStage::offer && view.sysextIssue) {
    // This platform's tunnel runs in no system extension: there is no settings page to open,
    // so the link only records that it was pressed (as the dialog's settings button does).
    events.error("sysext", *view.sysextIssue, std::string("card_open_settings"));
    co_return;
  }
  events.tap(NpTarget::changeCountryLink);
  if (!_mounted(page)) co_return;
  const async::Future<void> opened = openNopayChangeLocation(*page(), self->engine);
  co_await opened;
}

async::Task<void> NopayFlowA::Tasks::gear(Self self, NopayPage page) {
  self->_events().tap(NpTarget::trialRowGear);
  if (!_mounted(page)) co_return;
  const async::Future<void> closed = showNopayServerSettingsPage(*page(), self->engine);
  co_await closed;
}

async::Task<void> NopayFlowA::Tasks::keep(Self self, NopayPage page, bool preferTrial, NpRegisterReason reason) {
  const NopayHomeView view = self->_view();
  // A signed-in user on a TV and a guest off a TV both go to the keep flow; only a guest on a TV
  // falls through.
  if (view.signedIn || !self->_tvMode()) {
    const async::Future<void> kept = self->keepFlow->keep(page, preferTrial, reason);
    co_await kept;
    co_return;
  }
  // A guest on a TV gets no checkout: the sign-in page instead.
  self->_events().tap(NpTarget::keep, view.remainingSeconds);
  // preferTrial and reason have no effect on this path. With an empty openSignIn callback, only
  // the tap is recorded.
  if (self->callbacks.openSignIn) self->callbacks.openSignIn(false);
}

}  // namespace korvel::app
