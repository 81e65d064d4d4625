#pragma once

// StoreProductDetails: one product as an app store describes it (id, title, the price as the
// store formats it, the raw price and its currency). StoreOffer: what the purchase screens
// sell of such a product — the price to show, the billing period of a subscription, whether
// it starts with a free trial, and an introductory offer's ids and later price.
//
// This platform has no app store: its catalogue stays empty and no offer is ever made; the
// types exist for the purchase screen's store-side rules, which then find nothing.

#include <optional>
#include <string>

namespace korvel::app {

struct StoreProductDetails {
  std::string id;
  std::string title;
  // The price as the store formats it ("$4.99"), the raw amount and the ISO currency code.
  std::string price;
  double rawPrice = 0;
  std::string currencyCode;

  friend bool operator==(const StoreProductDetails&, const StoreProductDetails&) = default;
};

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
  // price and the store's offer token, joined by "|" (an absent value "null"). Details
  // without a store offer list carry the token "apple".
  std::string fingerprint() const;
  // The recurring price as a plain decimal text (storePriceDecimalText of the raw price).
  std::optional<std::string> recurringAmount() const;

  friend bool operator==(const StoreOffer&, const StoreOffer&) = default;
};

}  // namespace korvel::app
