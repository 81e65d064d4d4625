#pragma once

// The gateway plans of the subscription page: which prices of the package are offered as
// plans (on the shared tariff only those with a shared-seat quote on sale, in their shared
// form), which one is selected, which term a new page starts on and which plan a gateway trial
// is quoted on. All are read-only derivations of the page state, recomputed on every read.
//
//   for (const Pricing& plan : webPlans(page)) ...            // shortest term first
//   std::optional<Pricing> plan = selectedWebPlan(page);      // none without plans
//   std::string id = getPricingIdForDuration(page, 12);       // "" when no 12-month plan

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/vpn_package_model.h"

namespace korvel::app {

class SubscriptionPageState;

// A plan's term in months: `term` as a whole number (1 when it is not one), times 12 when the
// lower-cased period begins with "year".
int pricingMonths(const Pricing& plan);

// The page's pricing override (`_webPricing`) when set, else the package's pricing.
std::vector<Pricing> effectivePackagePricing(const SubscriptionPageState& page);

// The plans of the web route, sorted by months (stable), shortest first. Shared tariff: the
// prices whose shared quote is available, plus the pending shared payment's price when its
// quote has a price, each in its shared form.
std::vector<Pricing> webPlans(const SubscriptionPageState& page);

// The plan whose pricing id is `_selectedPricingId`, else the first whose months equal
// defaultGatewayTermMonths, else the first; none without plans.
std::optional<Pricing> selectedWebPlan(const SubscriptionPageState& page);

// The term a page starts on: the opener's term, the pending payment's term, 1 off the web
// route, for a test drive, an entry-for-exit order or a trial in play for the default term,
// the free upsell's default term when above 1, 12 with an automatic promo code that is not
// annual-only, else 1.
int defaultGatewayTermMonths(const SubscriptionPageState& page);

// The user picked a plan on the page, or the opener gave a term.
bool trialTermChosen(const SubscriptionPageState& page);

// The plan a gateway trial is quoted on: the selected plan once a term is chosen; else the
// first monthly plan (term 1, period not yearly), else the first plan; none without plans. A
// picked pricing id that the plans do not hold counts as no choice (the default term depends
// on the trial, so it cannot decide this plan).
std::optional<Pricing> gatewayTrialPlan(const SubscriptionPageState& page);

// The backend pricing id of the page's plan of that term (searched among webPlans), or "".
std::string getPricingIdForDuration(const SubscriptionPageState& page, int months);

// Off the web route, or on it with the method "googlepay" (never on this platform's own
// choices: the grid does not offer it).
bool storeRouteSelected(const SubscriptionPageState& page);

// A shared quote's catalogue price in short form: trimmed; with a "." the trailing zeros and
// then a trailing "." are removed ("4.50" -> "4.5", "5.00" -> "5", "10" stays "10").
std::string formatSharedCatalogPrice(std::string_view price);

}  // namespace korvel::app
