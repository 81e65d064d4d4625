// The free tier on the home screen: its set-up and tear-down, the extras under a selected
// free service and the free-tier cards under the services list.

#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/features/free_tier/free_offer_rules.h"
#include "app/features/referral_prompts/community/free_community_card.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/widgets/home/free/free_speed_cap_banner.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/service_connection_caption.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The timer ticks at this pace for as long as the free tier is set up, which is 12 times a minute,
// but a tick takes a sample only while connected.
constexpr auto kFreeSamplePeriod = std::chrono::seconds(5);

// A page action that runs while the page is mounted.
std::function<void()> pageAction(const std::weak_ptr<ui::StateBase>& weak, std::function<void(HomePageState&)> run) {
  // The weak reference keeps a card from prolonging the page's life. Once locked, the page is held
  // until run returns.
  return [weak, run = std::move(run)] {
    if (auto page = HomePageState::_mountedPage(weak)) run(*page);
  };
}

ui::WidgetPtr inset(ui::WidgetPtr child) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16})), .child = std::move(child)});
}

void trackClick(const std::string& placement, const std::string& target, std::optional<std::string> promo = {}) {
  json::Json properties{{"placement", placement}, {"target", target}};
  // Without a promo the property is left out altogether and not sent as an empty value.
  if (promo) properties["promo"] = *promo;
  FreeAnalytics::track("free_upsell_click", properties);
}

}  // namespace

// Registers the listeners and the sampling timer before starting the first loads. Every callback
// holds the page weakly and looks it up again when it fires, so one that comes late finds no page
// and does nothing. _disposeFreeTier undoes the parts kept in _free, while the scoped listeners go
// into _listeners.
void HomePageState::_initFreeTier() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // This listener is not a scoped one, so its handle has to be kept for removeListener in
  // _disposeFreeTier.
  _free._splitExitListener = SplitExitNotice::addListener([weak] {
    if (auto page = _mountedPage(weak)) page->_showSplitExitNotice();
  });
  // An account change (the services concern clears the free fields first) loads both again.
  _listeners.push_back(MyAPI::accountRevision().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) {
      // Closing the speed-cap banner counts for one account only, so after an account change it
      // may be shown again.
      page->_free._freeSpeedCapDismissed = false;
      page->_loadFreeAvailable().ignore();
      page->_loadTrialOffer().ignore();
    }
  }));
  _listeners.push_back(SplitExitDismissals::instance().changes().addScopedListener([weak] {
    // Nothing on the page itself changes here. The empty update asks for a redraw so that widgets
    // reading the dismissals are built again.
    if (auto page = _mountedPage(weak)) page->update([] {});
  }));
  // Started after the listener above is in place, so a change that the load reports is heard.
  SplitExitDismissals::instance().load().ignore();
  _listeners.push_back(SplitMissingExitsWatch::instance().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->update([] {});
  }));
  // One timer serves every connection: the state is tested at each tick, so nothing has to start
  // or stop it when the tunnel goes up or down.
  _free._freeSampleTimer = toolkit::async::Timer::periodic(kFreeSamplePeriod, [weak] {
    if (auto page = _mountedPage(weak); page && page->connectState() == ConnectState::connect) {
      page->_sampleFreeSpeedAndUsage().ignore();
    }
  });
  _loadFreeAvailable().ignore();
  _loadTrialOffer().ignore();
}

// The handle is cleared after the removal, so a second call finds neither a timer nor a listener
// and does nothing.
void HomePageState::_disposeFreeTier() {
  _free._freeSampleTimer.reset();
  if (_free._splitExitListener) SplitExitNotice::removeListener(*_free._splitExitListener);
  _free._splitExitListener.reset();
}

// Builds the list in display order: the caption, the speed-cap banner if it is due, then either
// the continue buttons or the upgrade strip. With no selected service, or one that is not free,
// the list is empty. If the account also has a service that is not free, allFree is false and only
// the caption remains.
ui::WidgetList HomePageState::_sheetActiveExtras(ui::BuildContext&) {
  ui::WidgetList extras;
  if (!_selectedService || !_selectedService->isFree()) return extras;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const bool allFree = _servicesList._allServicesFree();
  const std::optional<FreeVpnLimits> limits = _free._freeCapabilities ? _free._freeCapabilities->limits : std::nullopt;
  extras.push_back(
      inset(ServiceConnectionCaption::create({.service = _selectedService, .capabilities = _free._freeCapabilities})));

  // The banner needs all five conditions together. speedCapShown belongs to the traffic state that
  // _sampleFreeSpeedAndUsage feeds, so the banner can appear between two builds without any action
  // by the user.
  if (!_free._freeUpsellSuppressed() && _free._freeTraffic.speedCapShown && !_free._freeSpeedCapDismissed &&
      _connectState == ConnectState::connect && allFree) {
    extras.push_back(FreeSpeedCapBanner::create({
        .onTap = pageAction(weak,
                            [](HomePageState& page) {
                              // The code is read at the tap and not at the build, so capabilities
                              // loaded in between count. The same value goes to the tracking and
                              // to the purchase.
                              const std::string code = page._freePromoCode();
                              trackClick("home_speed_cap", "personal_promo", code);
                              page._openFreePersonalWithPromo(code, "free_home_speed_cap").ignore();
                            }),
        .onDismiss = pageAction(
            weak, [](HomePageState& page) { page.update([&page] { page._free._freeSpeedCapDismissed = true; }); }),
        .rateMbps = limits ? limits->rateMbps : 10,
        .unlockMbps = _free._freeCapabilities ? _free._freeCapabilities->uiPolicy.upsellSpeedMbps
                                              : FreeUIPolicy::kDefaultUpsellSpeedMbps,
    }));
  }

  // An ended period returns early, so the strip never stands beside the continue buttons. Upsell
  // suppression is not asked here, unlike for the banner and the strip.
  if (freePeriodExpired(_free._freeCapabilities) && allFree) {
    extras.push_back(FreeHomeContinueButton::create({
        .onShared = pageAction(weak,
                               [](HomePageState& page) {
                                 trackClick("home_ended", "shared");
                                 page._addNewServerOnTab(PurchaseTab::shared).ignore();
                               }),
        .onPersonal = pageAction(weak,
                                 [](HomePageState& page) {
                                   trackClick("home_ended", "personal");
                                   page._addNewServerOnTab(PurchaseTab::personal).ignore();
                                 }),
    }));
    return extras;
  }

  // Capabilities that have not been loaded count as permission, so the strip can show before the
  // first answer arrives.
  const bool stripOn = !_free._freeCapabilities || _free._freeCapabilities->uiPolicy.upsellHomeStrip;
  if (!_free._freeUpsellSuppressed() && stripOn && allFree) {
    const std::optional<FreeUpsell> upsell = _free._homeUpsell();
    FreeHomeUpgradeStripProps strip{
        .onTap = pageAction(weak,
                            [](HomePageState& page) {
                              // The trial offer is looked up at the tap, so the flow that opens
                              // follows the offer held at that moment, even if it changed after
                              // the strip was built.
                              if (page._free._trialOffer) {
                                trackClick("home_strip", "trial");
                                page._openTrial("free_home_strip").ignore();
                              } else {
                                trackClick("home_strip", "shared");
                                page._addNewServerOnTab(PurchaseTab::shared).ignore();
                              }
                            }),
        .limits = limits,
        .upsell = upsell,
        .trialAvailable = _free._trialOffer.has_value()};
    // Here missing capabilities mean off, the reverse of stripOn: the collapsed form has to be
    // switched on explicitly.
    const bool collapsed = _free._freeCapabilities && _free._freeCapabilities->uiPolicy.collapsedUpsellEnabled;
    // The promo code and discount are filled in only while the first-hour offer has a deadline.
    // Otherwise the strip is created without them.
    if (collapsed && freeFirstHourOfferDeadline(limits, upsell, toolkit::async::Executor::current()->clock().wallNow())) {
      strip.promoCode = _freePromoCode();
      // The default stands when the limits carry no percentage and the upsell is missing or below
      // 1. For example, no limits figure and an upsell of 0 keep the default, while an upsell of
      // 25 replaces it.
      std::int64_t discount = kFreeDefaultDiscountPct;
      if (limits && limits->firstHourDiscountPct) {
        discount = *limits->firstHourDiscountPct;
      } else if (upsell && upsell->firstHourDiscountPct >= 1) {
        discount = upsell->firstHourDiscountPct;
      }
      strip.discountPct = discount;
    }
    extras.push_back(FreeHomeUpgradeStrip::create(std::move(strip)));
  }
  return extras;
}

// Puts the community card first, then at most one of the first-hour and usage cards, then the
// general upsell card. The community card is decided before the suppression test, so it can show
// when the offers are suppressed.
ui::WidgetList HomePageState::_sheetFreeCards(ui::BuildContext&) {
  ui::WidgetList cards;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // Being connected is not enough: the running service must be the selected one. With one free
  // service running and another selected, the card is left out.
  if (_selectedService && _selectedService->isFree() && _connectState == ConnectState::connect &&
      MyVPN::state().activeServiceId == _selectedService->id()) {
    // The key carries the service id, so the cards of two services never have the same key.
    cards.push_back(FreeCommunityCard::create(
        {.key = ui::ValueKey<std::string>::make("free-community-" + _selectedService->id()),
         .serviceId = _selectedService->id()}));
  }
  // A single service that is not free ends the list here, leaving the community card at most.
  if (!_servicesList._allServicesFree() || _free._freeUpsellSuppressed()) return cards;

  const std::optional<FreeVpnLimits> limits = _free._freeCapabilities ? _free._freeCapabilities->limits : std::nullopt;
  const std::optional<FreeUpsell> upsell = _free._homeUpsell();
  // The code and the time are taken once per build. The card then shows the same code that its
  // button sends, and the first-hour and usage tests judge by the same moment.
  const std::string promo = _freePromoCode();
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  // Makes the callback for a given placement, which is copied into it because the callback
  // outlives this call.
  auto shared = [weak](std::string placement) {
    return pageAction(weak, [placement](HomePageState& page) {
      trackClick(placement, "shared");
      page._addNewServerOnTab(PurchaseTab::shared).ignore();
    });
  };
  // Unlike the speed-cap banner, this binds the promo at build time, so the tap uses the code
  // worked out for these cards.
  auto personalPromo = [weak, promo](std::string placement, std::string source) {
    return pageAction(weak, [placement, source, promo](HomePageState& page) {
      trackClick(placement, "personal_promo", promo);
      page._openFreePersonalWithPromo(promo, source).ignore();
    });
  };

  // A running first-hour offer takes precedence: while it has a deadline, the usage rule is not
  // even evaluated.
  if (const std::optional<time::WallTime> deadline = freeFirstHourOfferDeadline(limits, upsell, now)) {
    cards.push_back(FreeFirstHourOfferCard::create({.deadline = *deadline,
                                                    .onPersonal = personalPromo("home_first_hour", "free_home_first_hour"),
                                                    .onShared = shared("home_first_hour"),
                                                    .promoCode = promo,
                                                    .discountPct = _freeDiscountPct(),
                                                    .upsell = upsell}));
  } else if (shouldShowFreeUsageUpsell(limits, upsell, now, _free._freeTraffic.sessionBytes)) {
    // The session bytes behind this card come from the traffic state, so it can appear only after
    // a build that follows enough sampled traffic.
    cards.push_back(FreeUsageUpsellCard::create({.onPersonal = personalPromo("home_usage", "free_home_usage"),
                                                 .onShared = shared("home_usage"),
                                                 .upsell = upsell}));
  }

  // As with the strip, capabilities that are not loaded leave the card on. It is added after
  // either card above and does not replace it.
  const bool cardOn = !_free._freeCapabilities || _free._freeCapabilities->uiPolicy.upsellCardEnabled;
  if (cardOn) {
    FreeUpsellCardProps card{
        .upsell = upsell,
        .speedMbps = _free._freeCapabilities ? _free._freeCapabilities->uiPolicy.upsellSpeedMbps
                                             : FreeUIPolicy::kDefaultUpsellSpeedMbps,
        .onCompare = pageAction(weak,
                                [](HomePageState& page) {
                                  trackClick("home_card", "compare");
                                  page._showFreeComparePlans();
                                }),
        .onShared = shared("home_card"),
        .onPersonal = pageAction(weak, [](HomePageState& page) {
          // This choice carries no promo code. It goes through the add-server flow on the personal
          // tab and not through _openFreePersonalWithPromo.
          trackClick("home_card", "personal");
          page._addNewServerOnTab(PurchaseTab::personal).ignore();
        })};
    // The trial action stays unset without an offer, so the card is given a trial callback only if
    // an offer was held at build time.
    if (_free._trialOffer) {
      card.onTrial = pageAction(weak, [](HomePageState& page) {
        trackClick("home_card", "trial");
        page._openTrial("free_home_card").ignore();
      });
    }
    cards.push_back(FreeUpsellCard::create(std::move(card)));
  }
  return cards;
}


}  // namespace korvel::app
