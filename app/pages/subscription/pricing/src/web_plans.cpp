/*
 * Turns the package's prices into the plans the page offers and picks one of them. `webPlans` is
 * the base for the rest: it filters for the shared tariff and sorts by length, so the front of its
 * result is the shortest plan and serves as the last resort. `selectedWebPlan` tries the picked
 * id, then the term from `defaultGatewayTermMonths`. That term depends on whether a trial is in
 * play, so `gatewayTrialPlan` must find its plan without calling `selectedWebPlan`, or the calls
 * would never end. All functions only read the page and return copies.
 */
#include "app/pages/subscription/pricing/web_plans.h"

#include <algorithm>

#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

bool yearly(const Pricing& plan) { return text::asciiLower(plan.period).starts_with("year"); }

int termNumber(const Pricing& plan) {
  const std::optional<std::int64_t> term = text::integerText(plan.term);
  // Text that is no number, or a number outside 1 to 1200, counts as 1. The check comes before the
  // cast, so the value fits an int even after the multiplication by 12 for years.
  if (!term || *term < 1 || *term > 1200) return 1;
  return static_cast<int>(*term);
}

}  // namespace

// Brings both spellings of a year together: term "1" with period "year" and term "12" with period
// "month" are both 12. A period that does not start with "year" is counted in months.
int pricingMonths(const Pricing& plan) { return yearly(plan) ? termNumber(plan) * 12 : termNumber(plan); }

std::vector<Pricing> effectivePackagePricing(const SubscriptionPageState& page) {
  // A present `_webPricing` replaces the package's prices entirely, even when its list is empty.
  if (page._webPricing) return *page._webPricing;
  return page.props().package.pricing;
}

std::vector<Pricing> webPlans(const SubscriptionPageState& page) {
  std::vector<Pricing> plans;
  const std::vector<Pricing> source = effectivePackagePricing(page);
  if (!page._sharedTier) {
    plans = source;
  } else {
    // A pending shared payment keeps its own plan even when that plan is no longer on sale.
    std::optional<std::string> pendingPricingId;
    const std::optional<PendingPayment>& pending = page.props().pendingPayment;
    if (pending && pending->shared() && pending->order && !pending->order->pricingId.empty()) {
      pendingPricingId = pending->order->pricingId;
    }
    for (const Pricing& p : source) {
      // A price without a shared quote cannot be sold as shared seats and is dropped; the others
      // are converted by `forSharedVpn`, so callers need not know which tariff is on.
      if (!p.sharedVpn) continue;
      const bool onSale = p.sharedVpn->available;
      const bool pendingPlan = pendingPricingId && p.pricingId == *pendingPricingId && !p.sharedVpn->price.empty();
      if (onSale || pendingPlan) plans.push_back(p.forSharedVpn());
    }
  }
  // Stable, so plans of equal length keep the order of the source, which decides the winner
  // wherever the first match by months is taken.
  std::stable_sort(plans.begin(), plans.end(),
                   [](const Pricing& a, const Pricing& b) { return pricingMonths(a) < pricingMonths(b); });
  return plans;
}

std::optional<Pricing> selectedWebPlan(const SubscriptionPageState& page) {
  const std::vector<Pricing> plans = webPlans(page);
  if (plans.empty()) return std::nullopt;
  // A picked id may be missing from the current list, for instance after a change of tariff; the
  // choice then falls through to the default term.
  if (page._selectedPricingId) {
    for (const Pricing& p : plans) {
      if (p.pricingId == *page._selectedPricingId) return p;
    }
  }
  const int months = defaultGatewayTermMonths(page);
  for (const Pricing& p : plans) {
    if (pricingMonths(p) == months) return p;
  }
  return plans.front();
}

// The first rule that applies wins: the opener's term, the pending payment's term, one month for
// the cases without an upsell, the policy's upsell term, then the automatic promo code.
int defaultGatewayTermMonths(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (props.initialTermMonths) return *props.initialTermMonths;
  if (props.pendingPayment && props.pendingPayment->termMonths && *props.pendingPayment->termMonths >= 1) {
    return *props.pendingPayment->termMonths;
  }
  if (!page._webRoute.value_or(false) || props.nopayCheckout) return 1;
  if (entryForExit(page)) return 1;
  if (hasTrialInPlayForDefaultTerm(page)) return 1;
  if (page._freeCapabilities) {
    const std::optional<int>& upsellTerm = page._freeCapabilities->uiPolicy.upsellDefaultTermMonths;
    // A policy term of 1 does not settle the matter: the promo code below can still raise the
    // default to 12.
    if (upsellTerm && *upsellTerm > 1) return *upsellTerm;
  }
  const std::string autoCode = autoPromoCodeForTier(page);
  if (!autoCode.empty() && !isAnnualOnlyAutoPromoCode(autoCode)) return 12;
  return 1;
}

bool trialTermChosen(const SubscriptionPageState& page) {
  return page._termPicked || page.props().initialTermMonths.has_value();
}

std::optional<Pricing> gatewayTrialPlan(const SubscriptionPageState& page) {
  const std::vector<Pricing> plans = webPlans(page);
  if (plans.empty()) return std::nullopt;
  if (trialTermChosen(page)) {
    // The chosen plan as far as the choice names it: the picked pricing id, else the opener's
    // term. A picked id that this tariff does not offer (a personal plan after switching to
    // shared seats) counts as no choice: the selected plan would then come from the default
    // term, which asks whether a trial is in play, which asks for this plan again.
    if (page._selectedPricingId) {
      for (const Pricing& p : plans) {
        if (p.pricingId == *page._selectedPricingId) return p;
      }
    }
    if (const std::optional<int>& term = page.props().initialTermMonths; term && !page._selectedPricingId) {
      for (const Pricing& p : plans) {
        if (pricingMonths(p) == *term) return p;
      }
      return plans.front();
    }
  }
  for (const Pricing& p : plans) {
    // The `yearly` test is needed because a one-year plan also has the term number 1.
    if (termNumber(p) == 1 && !yearly(p)) return p;
  }
  return plans.front();
}

std::string getPricingIdForDuration(const SubscriptionPageState& page, int months) {
  for (const Pricing& p : webPlans(page)) {
    // When two plans have the same length, the earlier one in `webPlans` gives the id.
    if (pricingMonths(p) == months) return p.pricingId;
  }
  return "";
}

bool storeRouteSelected(const SubscriptionPageState& page) {
  // An undecided route is not the store. On the web route Google Pay still counts as the store.
  if (!page._webRoute) return false;
  return !*page._webRoute || page._webMethod == "googlepay";
}

std::string formatSharedCatalogPrice(std::string_view price) {
  std::string out(text::trim(price));
  // Zeros are cut only behind a decimal point, otherwise "100" would become "1". With one, "5.50"
  // gives "5.5", and "5.00" first gives "5." and then loses the point below.
  if (out.find('.') == std::string::npos) return out;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace korvel::app
