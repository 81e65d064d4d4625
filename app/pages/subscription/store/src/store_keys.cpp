/*
 * Builds the keys that tell store offers apart, matches a term in months to a pricing id, and
 * times the next quote refresh. The functions work from their arguments alone; the caller supplies
 * the platform and the current time.
 */
#include "app/pages/subscription/store/store_keys.h"

#include <algorithm>
#include <charconv>

namespace korvel::app {

namespace {

constexpr const char* kPlayTrialOffer = "trial-7-days";
constexpr time::Duration kQuoteRefreshLead = std::chrono::seconds(60);
constexpr time::Duration kQuoteRefreshFloor = std::chrono::seconds(15);

int wholeTerm(const std::string& term) {
  int value = 0;
  const auto [end, error] = std::from_chars(term.data(), term.data() + term.size(), value);
  // Text left over after the number makes the term unreadable: "12" gives 12, while "12m" or an
  // empty term gives 0.
  if (error != std::errc{} || end != term.data() + term.size()) return 0;
  return value;
}

}  // namespace

std::optional<std::string> storeOfferKeyValue(const StoreOffer& offer, bool googlePlay) {
  if (!googlePlay) return std::nullopt;
  if (offer.trial) return std::string(kPlayTrialOffer);
  return offer.offerId;
}

std::string sharedOfferKey(const StoreOffer& offer, int purchaseQuantity, bool googlePlay) {
  std::string key = offer.productId() + "|" + storeOfferKeyValue(offer, googlePlay).value_or("");
  // A single purchase gets no suffix: product p with no offer id is "p|", and three of it "p||x3".
  if (purchaseQuantity >= 2) key += "|x" + std::to_string(purchaseQuantity);
  return key;
}

std::string pricingIdForDuration(const std::vector<Pricing>& plans, int months) {
  for (const Pricing& plan : plans) {
    const int term = wholeTerm(plan.term);
    const int planMonths = plan.period == "year" ? term * 12 : term;
    if (planMonths == months) return plan.pricingId;
  }
  return {};
}

std::optional<time::Duration> sharedQuoteRefreshDelay(const std::vector<time::WallTime>& expiries, time::WallTime now) {
  if (expiries.empty()) return std::nullopt;
  const time::WallTime earliest = *std::min_element(expiries.begin(), expiries.end());
  // An earliest expiry 300 seconds away gives 240; one 70 seconds away would give 10 and is raised
  // to 15, as is one already past.
  const auto lead = std::chrono::duration_cast<time::Duration>(earliest - now) - kQuoteRefreshLead;
  return lead >= kQuoteRefreshFloor ? lead : kQuoteRefreshFloor;
}

}  // namespace korvel::app
