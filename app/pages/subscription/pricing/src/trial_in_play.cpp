/*
 * Settles which trial offer applies, in a fixed order: the one given to the widget, then the one
 * accepted on the page, with a withdrawal hiding both. On the shared tariff an offer counts only
 * after sharedTrialOfferFrom has rewritten it with the plan's shared quote.
 */
#include "app/pages/subscription/pricing/trial_in_play.h"

#include <algorithm>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

std::optional<TrialOffer> baseWidgetTrialOffer(const SubscriptionPageState& page) {
  if (page._widgetTrialWithdrawn) return std::nullopt;
  return page.props().trialOffer;
}

std::optional<TrialOffer> trialOffer(const SubscriptionPageState& page) {
  if (std::optional<TrialOffer> given = baseWidgetTrialOffer(page)) {
    // A given offer that does not fit the shared quote ends as none here; the accepted trial is
    // not tried in its place.
    if (page._sharedTier) return sharedTrialOfferFrom(page, given);
    return given;
  }
  if (page._widgetTrialWithdrawn) return std::nullopt;
  return page._acceptedTrial;
}

bool inlineTrialInForm(const SubscriptionPageState& page) {
  const std::optional<TrialOffer> offer = trialOffer(page);
  // An offer given to the widget rules the inline form out, even if it equals the accepted one.
  return offer && !baseWidgetTrialOffer(page) && offer == page._acceptedTrial && page._webRoute.value_or(false);
}

bool explicitTrialRequested(const SubscriptionPageState& page) {
  if (preferTrial(page) || page.props().trialOffer) return true;
  if (page._acceptedTrial) return inlineTrialInForm(page);
  return false;
}

std::optional<TrialOffer> sharedTrialOfferFrom(const SubscriptionPageState& page,
                                               const std::optional<TrialOffer>& offer) {
  if (!offer) return std::nullopt;
  const std::optional<Pricing> plan = gatewayTrialPlan(page);
  if (!plan || !plan->sharedVpn) return std::nullopt;
  const SharedVpnQuote& quote = *plan->sharedVpn;
  if (!quote.available || !quote.trialAvailable || !quote.autoRenewAvailable) return std::nullopt;
  const std::string currency = text::asciiUpper(quote.currency);
  // Both currencies must be USD in any letter case, since the price is replaced by the quote's
  // without conversion.
  if (currency != "USD" || currency != text::asciiUpper(offer->currency)) return std::nullopt;
  TrialOffer shared = *offer;
  shared.price = formatSharedCatalogPrice(quote.price);
  shared.currency = quote.currency;
  shared.months = pricingMonths(*plan);
  // The tighter limit wins: an offer for 5 with a quote for 3 allows 3.
  shared.maxQuantity = std::min(offer->maxQuantity, quote.maxQuantity);
  return shared;
}

std::optional<TrialOffer> sharedInlineOffer(const SubscriptionPageState& page) {
  return sharedTrialOfferFrom(page, page._inlineTrialOffer);
}

std::optional<TrialOffer> cardOffer(const SubscriptionPageState& page) {
  return page._sharedTier ? sharedInlineOffer(page) : page._inlineTrialOffer;
}

std::optional<int> trialQuoteMonths(const SubscriptionPageState& page) {
  if (!trialTermChosen(page)) return std::nullopt;
  const std::optional<Pricing> plan = selectedWebPlan(page);
  // No selected plan counts as one month, which like a real one-month plan yields none.
  const int months = plan ? pricingMonths(*plan) : 1;
  if (months == 1) return std::nullopt;
  return months;
}

}  // namespace korvel::app
