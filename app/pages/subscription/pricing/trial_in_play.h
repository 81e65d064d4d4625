#pragma once

// Which trial offer is in play on the subscription page and in which form: the opener's offer
// (until withdrawn), the inline offer the user accepted in the form, and the shared-tariff
// variant of either. Read-only derivations of the page state.
//
//   std::optional<TrialOffer> offer = trialOffer(page);   // none: no trial on this cart
//   if (inlineTrialInForm(page)) ...                       // the accepted inline offer

#include <optional>

#include "app/services/checkout/trial_offer.h"

namespace korvel::app {

class SubscriptionPageState;

// The opener's trial offer, or none once it was withdrawn (`_widgetTrialWithdrawn`).
std::optional<TrialOffer> baseWidgetTrialOffer(const SubscriptionPageState& page);

// The offer in play: with the opener's offer in force, its shared form on the shared tariff
// (none without one), else the offer; without it none once withdrawn, else `_acceptedTrial`.
std::optional<TrialOffer> trialOffer(const SubscriptionPageState& page);

// An accepted inline offer is in play: trialOffer exists, no opener's offer is in force, it
// is `_acceptedTrial`, and the page is on the web route.
bool inlineTrialInForm(const SubscriptionPageState& page);

// The opener asked for a trial (preferTrial, or a trial offer), or an accepted inline offer is
// in the form.
bool explicitTrialRequested(const SubscriptionPageState& page);

// The shared-tariff form of an offer: needs the gateway trial plan's shared quote available
// with trial and auto-renewal, its currency "USD" (any case) and equal to the offer's; keeps
// days, first charge, offer window, A/B arm and country; takes the quote's price in short
// form, its currency, the plan's months and the smaller of both maximum quantities.
std::optional<TrialOffer> sharedTrialOfferFrom(const SubscriptionPageState& page,
                                               const std::optional<TrialOffer>& offer);

// The shared form of `_inlineTrialOffer`.
std::optional<TrialOffer> sharedInlineOffer(const SubscriptionPageState& page);

// The inline offer the trial card shows: its shared form on the shared tariff, else
// `_inlineTrialOffer`.
std::optional<TrialOffer> cardOffer(const SubscriptionPageState& page);

// The term an inline trial is quoted for: none until a term is chosen; then the selected
// plan's months (1 without a plan), none when that is 1.
std::optional<int> trialQuoteMonths(const SubscriptionPageState& page);

}  // namespace korvel::app
