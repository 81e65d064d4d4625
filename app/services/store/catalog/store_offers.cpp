/*
 * Turns store product details into sellable offers. Selection runs in two passes: the first reads
 * one candidate per product, checks it against the trial setting and the id's term, and files it
 * by id; the second walks those per-id offers to build the shorter display list. Both passes rely
 * on the offer map keeping first-set order, also when a trial replaces a paid offer. The
 * introductory-price lookup is separate and shares only the way an offer is read from the details.
 */
#include "app/services/store/catalog/store_offers.h"

#include <unordered_set>
#include <utility>

#include "app/services/store/ids/store_product_ids.h"

namespace korvel::app {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isFreeWeek(const StorePricingPhase& phase) {
  // The free week must be a single finite cycle; both spellings of seven days are accepted.
  return phase.priceAmountMicros == 0 && phase.billingCycleCount == 1 &&
         phase.recurrenceMode == StoreRecurrenceMode::finite &&
         (phase.billingPeriod == "P7D" || phase.billingPeriod == "P1W");
}

// The candidate of a subscription detail that lists offers: its base plan or its 7-day trial.
std::optional<StoreOffer> listedSubscriptionCandidate(const StoreProductDetails& details) {
  const StoreSubscriptionOfferDetails* offer = indexedStoreOffer(details);
  if (offer == nullptr) return std::nullopt;
  const std::vector<StorePricingPhase>& phases = offer->pricingPhases;
  // The empty check has to come first, since back() on an empty vector is undefined.
  if (phases.empty() || offer->installmentCommitmentPayments) return std::nullopt;
  const StorePricingPhase& recurring = phases.back();
  if (recurring.recurrenceMode != StoreRecurrenceMode::infinite || recurring.priceAmountMicros < 1) return std::nullopt;
  // A trial needs both the known offer id and the two-phase shape; an absent offer id compares
  // unequal.
  const bool trial = offer->offerId == kStoreTrialOfferId && phases.size() == 2 && isFreeWeek(phases.front());
  const bool basePlan = !offer->offerId && phases.size() == 1;
  if (!trial && !basePlan) return std::nullopt;
  // The price and period come from the recurring phase even for a trial, so the screen shows what
  // is paid after the free week.
  return StoreOffer{.details = details, .price = recurring.formattedPrice, .period = recurring.billingPeriod, .trial = trial};
}

// The candidate of a subscription on a store without offer lists, from its App Store entry.
std::optional<StoreOffer> appleSubscriptionCandidate(const StoreProductDetails& details, const json::Json& appleDetails) {
  if (!appleDetails.is_object()) return std::nullopt;
  const auto found = appleDetails.find(details.id);
  if (found == appleDetails.end() || !found->is_object()) return std::nullopt;
  const json::Json& entry = *found;
  const auto price = entry.find("price");
  const auto period = entry.find("period");
  if (price == entry.end() || !price->is_string() || period == entry.end() || !period->is_string()) return std::nullopt;
  const auto eligible = entry.find("eligible");
  const auto trialDays = entry.find("trialDays");
  // Missing or mistyped trial fields do not reject the entry; it becomes a paid offer. A trialDays
  // of 3 does the same, as only 7 counts.
  const bool trial = eligible != entry.end() && eligible->is_boolean() && eligible->get<bool>() &&
                     trialDays != entry.end() && trialDays->is_number_integer() && trialDays->get<long long>() == 7;
  return StoreOffer{
      .details = details, .price = price->get<std::string>(), .period = period->get<std::string>(), .trial = trial};
}

bool isQuantityTier(std::string_view id) {
  return contains(id, ".purchase.qty") || contains(id, ".shared.p.q") || contains(id, ".subscription.qty") ||
         contains(id, ".shared.sub.q");
}

}  // namespace

int storeBillingPeriodMonths(std::string_view period) {
  if (period == "P1M") return 1;
  if (period == "P3M") return 3;
  if (period == "P6M") return 6;
  if (period == "P12M" || period == "P1Y") return 12;
  // Zero stands for a period that is not recognised; select drops a subscription that has one.
  return 0;
}

StoreOfferSelection StoreOffers::select(const std::vector<StoreProductDetails>& products, const json::Json& appleDetails,
                                        const StoreIdList& subscriptionIds, bool trialAllowed) {
  const std::unordered_set<std::string> subscriptions(subscriptionIds.begin(), subscriptionIds.end());
  StoreOfferSelection selection;
  for (const StoreProductDetails& details : products) {
    const std::string& id = details.id;
    const bool subscription = subscriptions.contains(id);
    std::optional<StoreOffer> candidate;
    if (!subscription) {
      // One-time products keep an empty period and no trial, and they skip the term check further
      // down.
      candidate = StoreOffer{.details = details, .price = details.price};
    } else if (listsStoreOffers(details)) {
      candidate = listedSubscriptionCandidate(details);
    } else {
      candidate = appleSubscriptionCandidate(details, appleDetails);
    }
    if (!candidate) continue;
    // A trial id is dropped here even when its candidate turned out to be a paid offer.
    if (!trialAllowed && (candidate->trial || isStoreTrialProductId(id))) continue;
    if (subscription) {
      const int months = storeBillingPeriodMonths(candidate->period);
      // The zero test is separate so that an unknown period cannot pass by matching an id whose
      // term is also 0. A "P3M" candidate on a 1-month id is dropped too.
      if (months == 0 || months != storeProductDurationMonths(id)) continue;
    }
    // The candidate is copied here because it may be moved into byId just below. Filing it first
    // also keeps the paid offer reachable after a trial takes over the id in byId.
    if (!candidate->trial && !selection.paidById.contains(id)) selection.paidById.set(id, *candidate);
    const StoreOffer* present = selection.byId.find(id);
    // A trial replaces a paid offer, but never the reverse and never another trial, so input order
    // decides between equals.
    if (present == nullptr || (candidate->trial && !present->trial)) selection.byId.set(id, std::move(*candidate));
  }

  // The list: one-time products in order, then per (shared, term) key the first offer, a
  // trial taking the key from a paid offer. Quantity tiers stay reachable by id only.
  std::vector<StoreOffer> oneTime;
  // The map is reused with keys such as "personal:12" or "shared:1" in place of product ids.
  StoreOfferMap byKey;
  for (const auto& [id, offer] : selection.byId.entries()) {
    if (isQuantityTier(id)) continue;
    if (!subscriptions.contains(id)) {
      oneTime.push_back(offer);
      continue;
    }
    // A trial id without an actual trial would otherwise compete as an ordinary paid offer; it
    // stays in byId only.
    if (isStoreTrialProductId(id) && !offer.trial) continue;
    const std::string key = (isSharedStoreProductId(id) ? "shared:" : "personal:") +
                            std::to_string(storeProductDurationMonths(id));
    const StoreOffer* holder = byKey.find(key);
    // If a paid 12-month personal offer holds "personal:12" and a trial follows, the trial takes
    // over its slot and keeps the earlier position in the list.
    if (holder == nullptr || (offer.trial && !holder->trial)) byKey.set(key, offer);
  }
  selection.offers = std::move(oneTime);
  for (const auto& [key, offer] : byKey.entries()) selection.offers.push_back(offer);
  return selection;
}

std::optional<StoreOffer> StoreOffers::monetaryOffer(const std::vector<StoreProductDetails>& products,
                                                     std::string_view productId, std::string_view basePlanId,
                                                     std::string_view offerId) {
  for (const StoreProductDetails& details : products) {
    // Mismatches continue rather than return, because the same product id may appear again with
    // details whose indexed offer does match.
    if (details.id != productId || !listsStoreOffers(details)) continue;
    const StoreSubscriptionOfferDetails* offer = indexedStoreOffer(details);
    // An offer without an offer id never matches, not even when the requested id is empty.
    if (offer == nullptr || offer->basePlanId != basePlanId || offer->offerId != offerId) continue;
    if (offer->pricingPhases.size() != 2 || offer->installmentCommitmentPayments) continue;
    const StorePricingPhase& intro = offer->pricingPhases[0];
    const StorePricingPhase& recurring = offer->pricingPhases[1];
    if (intro.recurrenceMode != StoreRecurrenceMode::finite || intro.billingCycleCount != 1) continue;
    // The first cycle must cost something and be cheaper: 2,490,000 micros before 4,990,000
    // passes, while 0 or an equal price does not. This keeps free trials out.
    if (intro.priceAmountMicros <= 0 || intro.priceAmountMicros >= recurring.priceAmountMicros) continue;
    if (recurring.recurrenceMode != StoreRecurrenceMode::infinite || intro.billingPeriod != recurring.billingPeriod) {
      continue;
    }
    // The price is the reduced first one and nextPrice the recurring one, the opposite of a trial
    // offer, whose price is already the recurring amount.
    return StoreOffer{.details = details,
                      .price = intro.formattedPrice,
                      .period = intro.billingPeriod,
                      .offerId = std::string(offerId),
                      .basePlanId = std::string(basePlanId),
                      .nextPrice = recurring.formattedPrice};
  }
  return std::nullopt;
}

}  // namespace korvel::app
