/*
 * Builds the website links that carry the page's current choice to the browser and opens them.
 * openWebOrderHandoff waits a bounded time for the site's origin, then combines location, tier,
 * term and promo code into one link and launches it, with the page's launch chain as the fallback.
 * The entry functions build and open the account page of an entry and tell whether its
 * subscription can be paid from the app; createOrderOnce relies on them when an entry order
 * already exists.
 */
#include "app/pages/subscription/web_checkout/order_handoff.h"

#include <exception>
#include <utility>

#include "app/localization/website_locale_prefix.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/services/checkout/entry/order_handoff.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

using toolkit::async::Task;

// A text of spaces counts as blank, just like a missing one.
bool blank(const std::optional<std::string>& text) { return !text || text::trim(*text).empty(); }

std::string tierOf(const SubscriptionPageState& page) { return page._sharedTier ? "shared" : "personal"; }

Task<void> waitForOrigin(time::Duration bound) {
  try {
    {
      auto awaiting1 = toolkit::async::timeout(SiteEndpoint::ready(), bound);
      co_await awaiting1;
    }
  } catch (...) {
    // Not ready in time or failed: the last known origin serves.
  }
}

}  // namespace

// A page opened for several locations has no country code of its own, so the first location stands
// for all of them. Otherwise the page's own ids are used, and an id that is missing becomes empty.
SubscriptionLocation handoffLocation(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (blank(props.countryCode) && !props.locations.empty()) return props.locations.front();
  return SubscriptionLocation{.cityId = props.cityId.value_or(""), .groupId = props.countryCode.value_or("")};
}

// Picks the term for the link from the first source that has one, so the order of these tests is
// the priority. A promo term of 6 wins over an initial term of 12; without the promo the link gets
// 12.
int handoffTermMonths(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (const std::optional<int> promoTerm = promoTermMonths(page); promoTerm && *promoTerm > 0) return *promoTerm;
  if (props.initialTermMonths) return *props.initialTermMonths;
  if (props.pendingPayment && props.pendingPayment->termMonths && *props.pendingPayment->termMonths > 0) {
    return *props.pendingPayment->termMonths;
  }
  // This stands before the upsell and the automatic promo so that neither can lengthen a trial or
  // an entry order. With a trial selected and an upsell default of 12, the result is still 1.
  if (props.nopayCheckout || entryForExit(page) || page._trialSelected || storeTrialInPlay(page) ||
      hasTrialInPlayForDefaultTerm(page)) {
    return 1;
  }
  if (page._freeCapabilities) {
    const std::optional<int> upsell = page._freeCapabilities->uiPolicy.upsellDefaultTermMonths;
    // An upsell of 1 is treated like none, which leaves the choice to the automatic promo below.
    if (upsell && *upsell > 1) return *upsell;
  }
  if (const std::string autoCode = autoPromoCodeForTier(page); !autoCode.empty()) {
    return isAnnualOnlyAutoPromoCode(autoCode) ? 1 : 12;
  }
  return 1;
}

// The promo code is worked out for the given term, so the term has to be settled first. Empty ids
// and an empty code stay unset in the choice.
std::string orderHandoffUrlFor(const SubscriptionPageState& page, int termMonths) {
  const SubscriptionLocation location = handoffLocation(page);
  const std::string promo = effectiveHandoffPromoCode(page, termMonths);
  OrderHandoffChoice choice{.termMonths = termMonths};
  if (!location.groupId.empty()) choice.groupId = location.groupId;
  if (!location.cityId.empty()) choice.cityId = location.cityId;
  if (!promo.empty()) choice.promoCode = promo;
  return buildOrderHandoffUrl(pageLanguageCode(page), tierOf(page), std::move(choice));
}

std::string currentOrderHandoffUrl(const SubscriptionPageState& page) {
  return orderHandoffUrlFor(page, handoffTermMonths(page));
}

// Reports the action, then opens the order on the website. The report is sent before the wait, so
// it counts the tap and not a successful launch.
Task<void> openWebOrderHandoff(std::shared_ptr<SubscriptionPageState> page, std::string placement) {
  AppActionEvents::send("ui_action", json::Json{{"action", "open_web_order_handoff"},
                                                {"placement", placement},
                                                {"kind", page->_lastOrderMethod ? json::Json(*page->_lastOrderMethod)
                                                                                : json::Json(nullptr)},
                                                {"vpn_tier", tierOf(*page)}});
  {
    auto awaiting2 = waitForOrigin(kHandoffOriginWait);
    co_await awaiting2;
  }
  if (!page->mounted()) co_return;
  // The link is built after the wait, so it uses the origin and the page's choices as they are
  // now, not as they were at the tap.
  const std::string url = currentOrderHandoffUrl(*page);
  auto awaiting3 = CheckoutWindow::launchExternalUrl(url);
  const bool opened = co_await awaiting3;
  // The launch chain may end in an alert, which needs a mounted page.
  if (!opened && page->mounted()) {
    auto awaiting4 = launch(page, url);
    co_await awaiting4;
  }
}

// Service 42 gives a path ending in "/account-page/entry/42"; without a service the path ends in
// "/entry/".
std::string entryPageUrl(std::optional<int> exitServiceId, std::string_view languageCode) {
  return SiteEndpoint::url(websiteLocalePrefix(languageCode) + "/account-page/entry/" +
                           (exitServiceId ? std::to_string(*exitServiceId) : std::string()));
}

Task<void> openEntryInAccount(std::shared_ptr<SubscriptionPageState> page, std::optional<int> exitServiceId) {
  {
    auto awaiting5 = launch(page, entryPageUrl(exitServiceId, pageLanguageCode(*page)));
    co_await awaiting5;
  }
}

// Needs a known service and options that the watch already holds. An orderContract of 2 gives
// true; a contract of 1 or missing options give false, which makes createOrderOnce use the website
// account instead.
bool entrySubscriptionPayable(std::optional<int> exitServiceId) {
  if (!exitServiceId) return false;
  const std::optional<EntryOptions> options = PairEntryWatch::instance().optionsFor(std::int64_t{*exitServiceId});
  return options && options->orderContract > 1;
}

}  // namespace korvel::app
