/*
 * Switches the subscription page between the personal, shared and free tariffs and applies the
 * plan an invite link asked for. setTariff is the way into both paid tariffs and resets the
 * choices that depend on the tariff, while selectFreeTariff only sets the free flag and starts
 * loading the catalog. An invite plan is read asynchronously by startInvitePlanRead; a free plan
 * is applied right after the read, a shared one after a frame through scheduleInvitePlan. The
 * _invitePlanScheduled and _invitePlanApplied flags keep the shared preselection from running
 * twice.
 */
#include "app/pages/subscription/free_order/tariff_switch.h"

#include <algorithm>

#include "app/pages/subscription/free_order/free_order.h"
#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/links/referral_links.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

bool storeRoute(const SubscriptionPageState& page) { return !page._webRoute.value_or(false); }

bool paidBusy(const SubscriptionPageState& page) { return page._webBusy || page._storePurchasing; }

// Keeps the chosen payment method if it is still offered and otherwise takes the first one. With
// an empty list the old choice stays.
void keepOfferedMethod(SubscriptionPageState& page) {
  const std::vector<CheckoutMethod> methods = webMethods(page);
  const bool offered =
      std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == page._webMethod; });
  if (!offered && !methods.empty()) page._webMethod = methods.front().id;
}

// An early return leaves _invitePlanApplied unset, so a later build can try again. It is set
// before setTariff, so the preselection happens once even if the user then switches back.
void applyInvitePlan(SubscriptionPageState& page) {
  if (page._sharedTier || !sharedSelectable(page) || paidBusy(page)) return;
  page._invitePlanApplied = true;
  if (page.props().initialSharedTab) {
    setTariff(page, true, "shared_slot_upgrade");
    return;
  }
  AppActionEvents::send("invite_plan_preselected",
                        {{"plan", page._invitePlan.value_or("")}, {"store", storeRoute(page)}});
  setTariff(page, true, "invite_preselect");
}

}  // namespace

// An existing free config, a trial offer, a pending payment or an automatic purchase each rule the
// free choice out. A trial in play does too, unless the capabilities allow both; without
// capabilities they count as not allowing it.
bool freeChoiceEligible(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (page._freeCapabilities && page._freeCapabilities->hasFreeConfig) return false;
  if (!props.offerFreeChoice && !page._freeChoiceOffered) return false;
  if (props.trialOffer) return false;
  const bool showWithTrial = page._freeCapabilities && page._freeCapabilities->uiPolicy.showWithTrial;
  if (!showWithTrial && trialInPlay(page)) return false;
  if (props.nopayCheckout && !MyAPI::hasAccessToken()) return false;
  return !props.pendingPayment && !props.autoPurchaseProductId;
}

void selectFreeTariff(SubscriptionPageState& page) {
  if (!page._consumerCurrent() || paidBusy(page) || page._freeSubmitting) return;
  // The event is recorded only on a real change, but a repeated tap still clears the problem and
  // asks for the catalog again.
  if (!page._freeTariff) {
    TrialOfferAnalytics::recordEvent("tariff_selected",
                                     {{"placement", "checkout"}, {"vpn_tier", "free"}, {"store", storeRoute(page)}});
  }
  page.rebuild([&] {
    page._freeTariff = true;
    setFreeProblem(page, std::nullopt);
  });
  toolkit::async::Task<void> loading = ensureFreeOrderCatalogLoaded(page.self());
  (void)loading;
}

void setTariff(SubscriptionPageState& page, bool shared, const std::string& placement) {
  if (shared && !sharedSelectable(page)) return;
  // In this case the page changes nothing of its own: it leaves the action in the checkout context
  // for the opener and closes.
  if (shared && nopaySharedExit(page) && page.props().nopayCheckout) {
    page.props().nopayCheckout->action = NopayCheckoutAction::sharedExitOnly;
    if (page.mounted()) MyNavigator::pop(page.context());
    return;
  }
  // Must compare before the rebuild below overwrites both fields.
  if (shared != page._sharedTier || page._freeTariff) {
    TrialOfferAnalytics::recordEvent(
        "tariff_selected",
        {{"placement", placement}, {"vpn_tier", shared ? "shared" : "personal"}, {"store", storeRoute(page)}});
  }
  const std::shared_ptr<NopayCheckoutContext>& nopay = page.props().nopayCheckout;
  page.rebuild([&] {
    page._freeTariff = false;
    setFreeProblem(page, std::nullopt);
    page._oneTimeCountChoice = std::nullopt;
    page._oneTimeExtraLocations.clear();
    page._storePromoOffer = std::nullopt;
    page._storePromoCode = std::nullopt;
    page._storePromoBusy = false;
    page._sharedTier = shared;
    if (shared) {
      // Remembers the personal mode before the next line clears it, so the switch back to personal
      // can restore it. This has to read _upgradeFromQuantity before it is reset.
      if (page._upgradeFromQuantity) page._personalSubscriptionMode = page._storeSubscription;
      // Without a store no store subscription can be chosen for the shared seats.
      page._storeSubscription = false;
      page._upgradeFromQuantity = std::nullopt;
      page._storeQuantity = minimumPurchaseQuantity(page);
      page._webQuantity = minimumPurchaseQuantity(page);
    } else {
      if (!page._initialUpgradeFromQuantity) {
        page._storeSubscription = true;  // a personal store subscription is never locked here
      } else {
        page._upgradeFromQuantity = page._initialUpgradeFromQuantity;
        page._storeSubscription = page._personalSubscriptionMode;
      }
      page._storeQuantity = std::clamp(page._storeQuantity, minimumPurchaseQuantity(page), kMaxOrderQuantity);
      // The upper bound is raised to the minimum when that exceeds kMaxOrderQuantity, because
      // std::clamp requires that the lower bound not exceed the upper.
      page._webQuantity =
          std::clamp(page._webQuantity, webMinimumQuantity(page), std::max(webMinimumQuantity(page), kMaxOrderQuantity));
    }
    page._selectedPricingId = std::nullopt;
    page._termPicked = false;
    page._storePlanTouched = false;

    const bool gatewayTrial = trialOffer(page).has_value();
    // The first match wins: a crypto-only page never renews, even with a gateway trial; then the
    // trial forces renewal, and after that the tariff decides.
    if (cryptoOnly(page)) {
      page._webRecurring = false;
    } else if (gatewayTrial) {
      page._webRecurring = true;
    } else if (shared) {
      page._webRecurring = sharedAutoRenew(page);
    } else {
      page._webRecurring = !nopay || !nopay->oneTime;
    }
    // These two lines come after the tariff branch on purpose, as they override the subscription
    // mode it set.
    if (!shared && nopay && !nopay->oneTime) page._storeSubscription = true;
    if (page.props().trialOffer && !page._widgetTrialWithdrawn) page._storeSubscription = true;

    if (gatewayTrial) {
      page._trialSelected = true;
    } else if (shared || !nopay || nopay->oneTime) {
      page._trialSelected = false;
    } else {
      // Reached only for a personal tariff in a checkout context that is not one-time.
      page._trialSelected = (preferTrial(page) || trialEligible(page)) && !storeTrialAvailable(page) && !cryptoOnly(page);
    }
    page._acceptedTrial = std::nullopt;
    applySharedUpgradeFloor(page, false);

    // A kept invite promo is fitted to the current term; otherwise the code is emptied and a
    // linked promo is marked as dismissed. The old quote is dropped in both cases, since it was
    // made for the previous tariff.
    const bool keep = keepInvitePromo(page);
    page._promoCode = keep ? linkedPromoForTerm(page) : "";
    page._linkedPromoApplied = page._promoCode;
    page._serverAutoPromoCode.clear();
    page._appliedPromoCode = std::nullopt;
    if (!page._linkedPromoCode.empty() && !keep) page._linkedPromoDismissed = true;
    page._promoQuote = std::nullopt;
    page._useReferralBalance = false;
    page._ruSbpDefaultApplied = false;

    // Runs last because the offered methods are worked out from the page, which by now holds the
    // new tariff.
    keepOfferedMethod(page);
    syncRuSbpV1DefaultMode(page);
    syncLinkedPromoToTerm(page);
  });
}

// Leaves the free tariff for a paid one. A wish for shared falls back to personal when shared
// cannot be selected, since setTariff would otherwise return without doing anything.
void freeUpsell(SubscriptionPageState& page, bool shared, const std::string& target) {
  FreeAnalytics::track("free_upsell_click", {{"placement", "checkout"}, {"target", target}});
  setTariff(page, shared && sharedSelectable(page));
}

bool invitePlanContextFree(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  return !props.pendingPayment && !props.nopayCheckout && !props.trialOffer && !props.autoPurchaseProductId &&
         !props.initialUpgradeFromQuantity;
}

// Stricter than freeChoiceEligible, which is also content with offerFreeChoice from the props:
// here _freeChoiceOffered itself must be set.
void maybeApplyInviteFree(SubscriptionPageState& page) {
  if (page._invitePlan != "free" || page._freeTariff || !invitePlanContextFree(page) || !freeChoiceEligible(page) ||
      !page._freeChoiceOffered) {
    return;
  }
  AppActionEvents::send("invite_plan_preselected", {{"plan", "free"}, {"store", storeRoute(page)}});
  selectFreeTariff(page);
}

namespace {

toolkit::async::Task<void> readPendingInvitePlan(std::shared_ptr<SubscriptionPageState> page) {
  toolkit::async::Future<std::optional<std::string>> reading = ReferralLinks::instance().pendingPlan();
  std::optional<std::string> plan = co_await reading;
  // The page may have closed during the read, so it is checked before any state changes.
  if (!plan || !page->mounted()) co_return;
  page->rebuild([&] { page->_invitePlan = std::move(plan); });
  maybeApplyInviteFree(*page);
}

}  // namespace

void startInvitePlanRead(SubscriptionPageState& page) {
  if (invitePlanContextFree(page)) readPendingInvitePlan(page.self());
}

// Can be called on each build: it returns at once when the plan is applied or already waiting. The
// switch itself is put off until after the frame, because setTariff calls rebuild.
void scheduleInvitePlan(SubscriptionPageState& page) {
  if (page._invitePlanApplied || page._invitePlanScheduled) return;
  const bool sharedInvite = page._invitePlan == "shared" && invitePlanContextFree(page);
  if (!sharedInvite && !page.props().initialSharedTab) return;
  if (page._sharedTier || !sharedSelectable(page) || paidBusy(page)) return;
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr) return;
  // Set without a redraw: this runs inside build.
  page._invitePlanScheduled = true;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  binding->addPostFrameCallback([weak](time::MonoTime) {
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    if (!live) return;
    // Cleared before applying, so that if applyInvitePlan backs out, a later build can schedule it
    // again.
    live->_invitePlanScheduled = false;
    if (!live->_invitePlanApplied) applyInvitePlan(*live);
  });
}

bool keepInvitePromo(const SubscriptionPageState& page) {
  if (!page._invitePlan && !page.props().initialSharedTab) return false;
  return !page._linkedPromoCode.empty();
}

// The order sets the priority: a page with both a trial offer and an upgrade quantity reports
// "trial".
std::string paywallSource(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (props.trialOffer) return "trial";
  if (props.autoPurchaseProductId) return "zel";
  if (props.initialUpgradeFromQuantity) return "upgrade";
  if (!props.countryCode && !props.cityId) return "other";
  return "new_vpn";
}

}  // namespace korvel::app
