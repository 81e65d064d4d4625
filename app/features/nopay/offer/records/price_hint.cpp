/*
 * Converts price hints and their store products between JSON and records, and hashes them field by
 * field. The route functions are not exact inverses: unknown is written as "none" and so reads
 * back as none, which makes such a hint differ from its original. The hashes cover the fields that
 * equality compares.
 */
#include "app/features/nopay/offer/records/price_hint.h"

#include <functional>

#include "app/features/nopay/models/json/nopay_json.h"

namespace korvel::app {

namespace {

json::Json textOrNull(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(nullptr); }

// Folds one more value into the seed together with the seed's own shifted bits, so the order of
// the calls affects the result.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// An absent text contributes a fixed value of its own, so the field still takes its turn in the
// sequence.
std::size_t hashText(const std::optional<std::string>& text) {
  return text ? std::hash<std::string>{}(*text) : 0x51ed27ULL;
}

}  // namespace

std::string_view wireName(NopayPriceRoute route) {
  switch (route) {
    case NopayPriceRoute::gateway:
      return "gateway";
    case NopayPriceRoute::store:
      return "store";
    case NopayPriceRoute::none:
    case NopayPriceRoute::unknown:
      break;
  }
  return "none";
}

// Compares whole words with case, so "Store" gives unknown just as a missing word does.
NopayPriceRoute priceRouteFromWire(std::optional<std::string_view> word) {
  if (!word) return NopayPriceRoute::unknown;
  if (*word == "gateway") return NopayPriceRoute::gateway;
  if (*word == "store") return NopayPriceRoute::store;
  if (*word == "none") return NopayPriceRoute::none;
  return NopayPriceRoute::unknown;
}

NopayStoreProducts NopayStoreProducts::fromJson(const json::Json& value) {
  // The one required member: a missing or empty "one" throws, and PriceHint::fromJson lets that
  // through.
  NopayStoreProducts products{.one = jReqString(value, "one")};
  if (const json::Json* trial = jObject(value, "one_trial")) {
    products.ios = jString(*trial, "ios");
    products.androidOffer = jString(*trial, "android_offer");
  }
  products.pair = jString(value, "pair");
  return products;
}

json::Json NopayStoreProducts::toJson() const {
  // "one_trial" is written as an object even when both ids are absent, with two nulls inside.
  return {{"one", one},
          {"one_trial", {{"ios", textOrNull(ios)}, {"android_offer", textOrNull(androidOffer)}}},
          {"pair", textOrNull(pair)}};
}

PriceHint PriceHint::fromJson(const json::Json& value) {
  PriceHint hint;
  hint.route = priceRouteFromWire(jString(value, "route"));
  hint.currency = jString(value, "currency").value_or("USD");
  hint.one = jString(value, "one").value_or("");
  hint.pair = jString(value, "pair").value_or("");
  hint.trialDays = jInt(value, "trial_days").value_or(7);
  hint.trialAvailable = jBoolOr(value, "trial_available", false);
  hint.pairAvailable = jBoolOr(value, "pair_available", false);
  // Text in place of the object gives a hint without products, while the object {"pair": "p"}
  // throws.
  if (const json::Json* products = jObject(value, "store_products")) hint.storeProducts = NopayStoreProducts::fromJson(*products);
  return hint;
}

json::Json PriceHint::toJson() const {
  return {{"route", wireName(route)},
          {"currency", currency},
          {"one", one},
          {"pair", pair},
          {"trial_days", trialDays},
          {"trial_available", trialAvailable},
          {"pair_available", pairAvailable},
          {"store_products", storeProducts ? storeProducts->toJson() : json::Json(nullptr)}};
}

// A field mixed in here must also take part in operator==, or equal products could hash
// differently; a field left out would only cost collisions.
std::size_t hashOf(const NopayStoreProducts& products) {
  std::size_t seed = std::hash<std::string>{}(products.one);
  mix(seed, hashText(products.ios));
  mix(seed, hashText(products.androidOffer));
  mix(seed, hashText(products.pair));
  return seed;
}

std::size_t hashOf(const PriceHint& hint) {
  std::size_t seed = static_cast<std::size_t>(hint.route);
  mix(seed, std::hash<std::string>{}(hint.currency));
  mix(seed, std::hash<std::string>{}(hint.one));
  mix(seed, std::hash<std::string>{}(hint.pair));
  mix(seed, std::hash<std::int64_t>{}(hint.trialDays));
  mix(seed, hint.trialAvailable ? 1 : 2);
  mix(seed, hint.pairAvailable ? 3 : 4);
  // Zero stands for a hint without products.
  mix(seed, hint.storeProducts ? hashOf(*hint.storeProducts) : 0);
  return seed;
}

}  // namespace korvel::app
