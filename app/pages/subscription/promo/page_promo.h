#pragma once

// The promo code of the subscription page's cart: where it comes from, when the page may offer
// one at all, and which backend quote still counts for it.
//
//   std::string cart = promoCartKey(page);              // what a quote, refusal or chip list is valid for
//   if (const PromoQuote* quote = validPromo(page)) ... // the quote the order carries
//   syncLinkedPromoToTerm(page);                        // after a change of term, tariff or mode
//
// A quote, a refusal and the suggestions are believed only for the cart key under which they
// were made: the account revision, the tariff, the plan, the method, the location, the billing
// mode and the quantities. Any change of these makes them stale without a message; the next
// checkout quotes again. Codes are compared trimmed and upper-cased.

#include <optional>
#include <string>
#include <utility>

#include "app/services/checkout/promo/promo_quote.h"

namespace korvel::app {

class SubscriptionPageState;

// The JSON text of the nine values that make a cart: account revision, shared tier, the
// selected web plan's pricing id (null without one), method, the page's country code and city
// id, auto-renewal, the recurring quantity and the one-time count.
std::string promoCartKey(const SubscriptionPageState& page);

// The free-tier policy's annual automatic code, empty on the shared tier for an annual-only code.
std::string autoPromoCodeForTier(const SubscriptionPageState& page);

bool promoOfferedForMethod(const SubscriptionPageState& page);
bool promoOfferedForCart(const SubscriptionPageState& page);
bool promoMultiLocation(const SubscriptionPageState& page);
// The cart may carry a promo code at all.
bool promoEligible(const SubscriptionPageState& page);
// The last quote while it holds for this cart, this code and the present time; else null.
const PromoQuote* quotedPromo(const SubscriptionPageState& page);
// quotedPromo, except none while a trial is selected on a recurring cart.
const PromoQuote* validPromo(const SubscriptionPageState& page);
// The last final (failed) or retryable (retry) refusal was for this cart and this code.
bool promoFailedHere(const SubscriptionPageState& page);
bool promoRetryHere(const SubscriptionPageState& page);
// "<cart key>\n<CODE>": the mark a refusal leaves for the present cart and code.
std::string promoRefusalMark(const SubscriptionPageState& page);
// The term in months of the selected plan; none when none is chosen.
std::optional<int> promoTermMonths(const SubscriptionPageState& page);
// The automatic code that the cart takes for its term, or "".
std::string serverAutoPromoForTerm(const SubscriptionPageState& page);
bool promoFromServerAuto(const SubscriptionPageState& page);
// The linked code as it applies to the present term.
std::string linkedPromoForTerm(const SubscriptionPageState& page);
bool promoFromLink(const SubscriptionPageState& page);
// The first suggestion of this cart with a code and a percent above 0: (code, percent).
std::optional<std::pair<std::string, double>> rescuePromoOffer(const SubscriptionPageState& page);
// The code the website order handoff carries for a term.
std::string effectiveHandoffPromoCode(const SubscriptionPageState& page, std::optional<int> termMonths);

// Keeps the linked or automatic code in step with the term, tariff, billing mode, trial choice
// or route; call after changing any of them (inside the state change that made it).
void syncLinkedPromoToTerm(SubscriptionPageState& page);

// Forgets the cart's code altogether and blocks automatic codes for the rest of the page: the
// code, its quote, the applied code, the automatic code and both refusal marks.
void dropPromoCode(SubscriptionPageState& page);

}  // namespace korvel::app
