/*
 * Pure decisions over values handed in: the live engine calls them before a start, to turn an
 * offer into the prices a start request reports, and after an end, to decide whether that end is
 * the test drive's to show. Nothing here keeps state, waits or records, so the caller must pass
 * current values. nopayStartable builds on nopayPriceShown, so the gate and the reported prices
 * agree.
 */
#include "app/features/nopay/engine/engine/nopay_engine_rules.h"

#include "app/features/nopay/store/nopay_store_price_handle.h"

namespace korvel::app {

NopayErrorCode nopayErrorForOfferReason(const NopayOffer& offer) {
  if (offer.eligible) return NopayErrorCode::serverError;
  // A refusal without a reason, like a reason the switch does not name, falls back to disabled.
  if (!offer.reason) return NopayErrorCode::disabled;
  switch (*offer.reason) {
    case NopayOfferReason::busy: return NopayErrorCode::busy;
    case NopayOfferReason::used: return NopayErrorCode::used;
    case NopayOfferReason::hasService: return NopayErrorCode::hasService;
    case NopayOfferReason::country: return NopayErrorCode::country;
    case NopayOfferReason::platform: return NopayErrorCode::platform;
    case NopayOfferReason::minBuild: return NopayErrorCode::minBuild;
    default: return NopayErrorCode::disabled;
  }
}

bool nopayOtherAccount(const NopayError& error, bool linked) {
  // On a linked trial the detail does not matter: a plain unauthorized is enough. Any other code
  // answers false even when linked.
  return error.code() == NopayErrorCode::unauthorized && (error.detail() == "other_account" || linked);
}

std::optional<NopayPriceShown> nopayPriceShown(const NopayOfferState* offer, const std::string& store) {
  if (offer == nullptr || !offer->priceHint) return std::nullopt;
  const PriceHint& hint = *offer->priceHint;
  const std::optional<NopayPriceInputs> inputs = offer->priceInputs(store);
  NopayPriceShown shown;
  shown.currency = hint.currency;
  shown.one = hint.one;
  shown.pair = hint.pair;
  shown.route = std::string(wireName(hint.route));
  // Missing price inputs for this store word count as no trial, but the prices are still reported.
  shown.trialAvailable = inputs && inputs->trialAvailable();
  shown.pairShown = hint.pairAvailable;
  if (offer->storePrice) {
    const NopayStorePriceResult& current = offer->storePrice->current();
    shown.storePriceOne = current.one;
    shown.storePricePair = current.pair;
  }
  return shown;
}

bool nopayStartable(const NopayOfferState* offer, const std::string& store) {
  return offer != nullptr && offer->offer && offer->offer->eligible && nopayPriceShown(offer, store).has_value();
}

std::optional<NopayEndSuppression> nopayEndSuppression(bool ended, const TrialStatus* status,
                                                       std::optional<NopayEndReason> endReason, bool signedIn,
                                                       int ownVpns) {
  if (!ended) return std::nullopt;
  // Order decides the source: a status that says kept wins over a paid end reason, so the source
  // is "server" even when both hold.
  if (status && status->kept) return NopayEndSuppression{"kept_node", "server"};
  if (endReason == NopayEndReason::paid) return NopayEndSuppression{"kept_node", "app"};
  if (!signedIn) return std::nullopt;
  const std::optional<bool> hasService = status ? status->hasActiveService : std::nullopt;
  if (hasService == true) return NopayEndSuppression{"has_active_service", "server"};
  // The home screen's count is asked only when the server said nothing. With hasActiveService
  // false and two own services the answer is none; with it unset and the same two services it is
  // "has_active_service" from "app".
  if (!hasService && ownVpns > 0) return NopayEndSuppression{"has_active_service", "app"};
  return std::nullopt;
}

// Only the time left is carried over, so a wrong device clock cancels out. Server expiry 12:30 and
// server now 12:10 leave 20 minutes; a device showing 15:00 gets 15:20.
time::WallTime nopayLocalEnd(time::WallTime serverExpiry, time::WallTime serverNow, time::WallTime deviceNow) {
  return deviceNow + (serverExpiry - serverNow);
}

}  // namespace korvel::app
