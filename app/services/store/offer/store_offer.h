#pragma once

// StoreProductDetails: one product as an app store describes it (id, title, the price as the
// store formats it, the raw price and its currency). StoreOffer: what the purchase screens
// sell of such a product — the price to show, the billing period of a subscription, whether
// it starts with a free trial, and an introductory offer's ids and later price.
//
// This platform has no app store: its catalogue stays empty and no offer is ever made; the
// types exist for the purchase screen's store-side rules, which then find nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

// One pricing phase of a store subscription offer (a free trial, an introductory price, the
// recurring price).
enum class StoreRecurrenceMode { infinite, finite, none };
struct StorePricingPhase {
  int billingCycleCount = 0;
  // ISO 8601 duration ("P1M", "P1W").
  std::string billingPeriod;
  std::string formattedPrice;
  // The price in millionths of the currency unit.
  std::int64_t priceAmountMicros = 0;
  StoreRecurrenceMode recurrenceMode = StoreRecurrenceMode::none;

  friend bool operator==(const StorePricingPhase&, const StorePricingPhase&) = default;
};

// One offer of a store subscription: its base plan, an offer id (none for the base plan
// itself), the token a purchase names it by, and its pricing phases.
struct StoreSubscriptionOfferDetails {
  std::string basePlanId;
  std::optional<std::string> offerId;
  std::string offerToken;
  std::vector<StorePricingPhase> pricingPhases;
  // An instalment plan's commitment, when the offer has one (usually none).
  std::optional<int> installmentCommitmentPayments;

  friend bool operator==(const StoreSubscriptionOfferDetails&, const StoreSubscriptionOfferDetails&) = default;
};

// The kind of a Google Play product: one-time (in-app) or subscription. Other stores name none.
enum class StoreProductType { inapp, subs };

// The price of a Google Play one-time product's purchase offer.
struct StoreOneTimeOfferDetails {
  std::int64_t priceAmountMicros = 0;
  std::string currencyCode;

  friend bool operator==(const StoreOneTimeOfferDetails&, const StoreOneTimeOfferDetails&) = default;
};

struct StoreProductDetails {
  std::string id;
  std::string title;
  // The price as the store formats it ("$4.99"), the raw amount and the ISO currency code.
  std::string price;
  double rawPrice = 0;
  std::string currencyCode;
  // Stores that list one detail per subscription offer: the product's offers and the index of
  // the one this detail stands for. None for one-time products and stores without offers.
  std::optional<std::vector<StoreSubscriptionOfferDetails>> subscriptionOffers;
  std::optional<int> subscriptionIndex;
  // Google Play only: the product's kind and, for a one-time product, its purchase offer.
  std::optional<StoreProductType> productType;
  std::optional<StoreOneTimeOfferDetails> oneTimeOffer;

  friend bool operator==(const StoreProductDetails&, const StoreProductDetails&) = default;
};

// Whether the details come from a store that lists one detail per subscription offer (they
// carry an offer list or an index); such details are read through their offers.
bool listsStoreOffers(const StoreProductDetails& details);
// The offer the details' index points at; null without an index or list, or when the index
// lies outside the list.
const StoreSubscriptionOfferDetails* indexedStoreOffer(const StoreProductDetails& details);

struct StoreOffer {
  StoreProductDetails details;
  std::string price;
  // ISO 8601 billing period ("P1M", "P3M", "P6M", "P12M", "P1Y"); empty for one-time products.
  std::string period;
  bool trial = false;
  std::optional<std::string> offerId;
  std::optional<std::string> basePlanId;
  std::optional<std::string> nextPrice;

  const std::string& productId() const { return details.id; }

  // The offer across catalogue reloads: product id, price, period, trial, offer id, next
  // price and the store's offer token, joined by "|" (an absent value "null"). Details of a
  // store without offer lists carry the token "apple".
  std::string fingerprint() const;
  // The recurring price as a plain decimal text (storePriceDecimalText of the raw price).
  std::optional<std::string> recurringAmount() const;

  friend bool operator==(const StoreOffer&, const StoreOffer&) = default;
};

}  // namespace korvel::app
