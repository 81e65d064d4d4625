#pragma once

// The web payment methods the subscription page offers for its cart: the current mode's table
// ordered for the effective checkout country and the interface language, the methods the last
// checkout-country reply marks as degraded moved behind the others, and the RU fast-payment
// default that turns an SBP or Russian bank-card subscription into a one-time payment.
//
//   CheckoutMethodGrid::create({.methods = webMethods(page), .degraded = degradedWebMethods(page), ...});
//   page.rebuild([&] { page._webMethod = id; syncRuSbpV1DefaultMode(page); });

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/widgets/checkout/methods/checkout_method_grid.h"

namespace korvel::app {

class SubscriptionPageState;

// The language code of the texts the page is drawn in ("en", "ru", ...; the app's language
// for a page outside a tree), lower case.
std::string pageLanguageCode(const SubscriptionPageState& page);

// availableWebMethods of the mode's table (auto-renewal while `_webRecurring`), ordered for
// effectiveCheckoutCountry and the page's language, without Google Pay.
std::vector<CheckoutMethod> orderedWebMethods(const SubscriptionPageState& page);
// The reply's unavailable subscription methods while `_webRecurring`, else its unavailable
// methods; empty without a checkout account reply (or with a failed one).
std::set<std::string> degradedWebMethods(const SubscriptionPageState& page);
// orderedWebMethods with the degraded ones moved to the end, both parts in their order.
std::vector<CheckoutMethod> webMethods(const SubscriptionPageState& page);

// The translated label of a method id (webMethodLabelKey).
std::string webMethodLabel(const SubscriptionPageState& page, std::string_view methodId);
// The translated label of `_webMethod` when it is in webMethods, else "".
std::string selectedWebMethodLabel(const SubscriptionPageState& page);

// The checkout reply's RU fast-payment default; without a reply the process-wide one of
// CheckoutOpenPolicy (on when signed out, nothing recorded or recorded under another revision).
bool ruSbpV1DefaultEnabled(const SubscriptionPageState& page);
// With a pending order: whether it is not a subscription. Else false for an upgrade, false on
// the personal tariff with a web quantity above 1 that differs from the number of locations;
// true otherwise.
bool cartSupportsOneTimeGateway(const SubscriptionPageState& page);

// Applies (without rebuilding; callers run it inside their own state change) the RU
// fast-payment default: switches to one-time for an SBP or Russian bank-card pick, and back to
// auto-renewal (with an ordinary method when needed) once the default no longer applies.
// Skipped for a fixed route, a pending order, the shared tariff, a crypto-only country, a
// one-time test drive and an explicitly requested trial.
void syncRuSbpV1DefaultMode(SubscriptionPageState& page);

}  // namespace korvel::app
