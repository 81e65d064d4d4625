#pragma once

// PriceHint: what the backend says keeping the tested route would cost and how it would be
// sold: through the web checkout ("gateway"), through the platform's app store ("store"), or
// not at all ("none"), with the amounts of one VPN service and of a pair, and the trial terms.
// NopayStoreProducts are the app-store product ids of the route; on this platform they are
// only carried and stored.
//
//   PriceHint hint = PriceHint::fromJson(offer["price_hint"]);
//   if (hint.route == NopayPriceRoute::store) prices.begin(hint);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

// How the route would be sold. Any other word, or none, reads as unknown, written as "none".
enum class NopayPriceRoute { gateway, store, none, unknown };

std::string_view wireName(NopayPriceRoute route);
NopayPriceRoute priceRouteFromWire(std::optional<std::string_view> word);

struct NopayStoreProducts {
  std::string one;
  // Both read from the object "one_trial".
  std::optional<std::string> ios;
  std::optional<std::string> androidOffer;
  std::optional<std::string> pair;

  // Throws NopayFormatException when "one" is not a non-empty text.
  static NopayStoreProducts fromJson(const json::Json& value);
  // {"one", "one_trial": {"ios", "android_offer"}, "pair"}, none as null.
  json::Json toJson() const;

  friend bool operator==(const NopayStoreProducts&, const NopayStoreProducts&) = default;
};

struct PriceHint {
  NopayPriceRoute route = NopayPriceRoute::unknown;
  std::string currency = "USD";
  std::string one;
  std::string pair;
  std::int64_t trialDays = 7;
  bool trialAvailable = false;
  bool pairAvailable = false;
  std::optional<NopayStoreProducts> storeProducts;

  // A member of another type counts as absent; "store_products" that is an object but has no
  // "one" fails the read (NopayFormatException).
  static PriceHint fromJson(const json::Json& value);
  // All eight keys in order: "route", "currency", "one", "pair", "trial_days",
  // "trial_available", "pair_available", "store_products" (null when none).
  json::Json toJson() const;

  friend bool operator==(const PriceHint&, const PriceHint&) = default;
};

std::size_t hashOf(const NopayStoreProducts& products);
std::size_t hashOf(const PriceHint& hint);

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::PriceHint> {
  std::size_t operator()(const korvel::app::PriceHint& hint) const { return korvel::app::hashOf(hint); }
};
template <>
struct std::hash<korvel::app::NopayStoreProducts> {
  std::size_t operator()(const korvel::app::NopayStoreProducts& products) const {
    return korvel::app::hashOf(products);
  }
};
