// The trial welcome that replaces the home screen for a signed-in account without a service:
// the window trial offer in the full-screen banner, its choices wired to the page's trial
// actions.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/checkout/trial/trial_welcome_banner.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The free test drive does not take the home screen over yet, so it never holds the welcome
// back and offers no action of its own on it.
bool HomePageState::_trialWelcomeShown() const {
  if (!_signedIn() || _servicesList._servicesLoading || !_servicesList._services.empty()) return false;
  if (_homeError && !_homeError->empty()) return false;
  if (!_free._trialOffer || !_free._trialOffer->offerWindow || _free._trialDismissed) return false;
  // Put off with "later": not again in this account revision.
  return !TrialWelcome::deferred();
}

ui::WidgetPtr HomePageState::_trialWelcomeView() {
  if (!_trialWelcomeShown()) return nullptr;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const TrialOffer offer = *_free._trialOffer;
  auto dismiss = [weak](std::string reason) {
    return [weak, reason] {
      if (auto page = _mountedPage(weak)) page->_dismissTrial(reason);
    };
  };
  ui::WidgetPtr banner = TrialWelcomeBanner::create(
      {.key = ui::ValueKey<std::string>::make("home-trial-welcome"),
       .offer = offer,
       .onPrimary =
           [weak] {
             if (auto page = _mountedPage(weak)) page->_openTrial().ignore();
           },
       .onBuyOnce =
           [weak] {
             if (auto page = _mountedPage(weak)) page->_openOneTimePurchase().ignore();
           },
       .onLater = dismiss("think_later"),
       .onClose = dismiss("close_button"),
       .onShown =
           [weak, offer] {
             if (_mountedPage(weak)) TrialOfferAnalytics::record("trial_offer_shown", offer).ignore();
           }});
  // The system back leaves the page only on a TV; elsewhere it puts the welcome away.
  return ui::PopScope::create({.canPop = TvDevice::isOn(),
                               .onPopInvoked =
                                   [weak](bool didPop) {
                                     if (didPop) return;
                                     if (auto page = _mountedPage(weak)) page->_dismissTrial("system_back");
                                   },
                               .child = std::move(banner)});
}

}  // namespace korvel::app
