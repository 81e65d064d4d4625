#pragma once

// GiftPurchaseAccess::check: whether this user may buy a gift now, by which checkout route,
// and why not. It joins whether the web payment gateway may be used for this account, how
// this copy was installed, the gift catalogue and, where an app store is the route, which
// gift products the store really sells. Nothing is kept between calls; a check never fails.
//
//   GiftPurchaseCheck access = co_await GiftPurchaseAccess::check();
//   switch (access.availability) { case GiftPurchaseAvailability::disabled: ... }
//   bool canBuy = co_await GiftPurchaseAccess::allowed();     // app/features/gifts/gift_access.h
//
// This platform has no app store and its install channel is always unknown, so the route is
// the gateway and the verdict follows the catalogue alone: no reply -> catalogUnavailable;
// not enabled -> disabled; no terms or no payment methods -> catalogUnavailable; else
// available. The store offer maps stay empty. On the store route with a store plug-in
// installed they hold the store's gift offers for the catalogue's terms (the App Store's or
// Google Play's, by the plug-in's store).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/features/gifts/records/gift_store_products.h"
#include "app/features/gifts/gift_access.h"
#include "app/services/checkout/entry/checkout_route.h"
#include "app/services/store/offer/store_offer.h"
#include "app/widgets/checkout/gifts/gift_kinds.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Term in months to the store's offer.
using GiftStoreOffers = std::map<std::int64_t, StoreOffer>;

struct GiftPurchaseCheck {
  bool allowed = false;
  GiftStoreOffers appleOffers;
  GiftStoreOffers appleSubscriptionOffers;
  GiftPurchaseAvailability availability = GiftPurchaseAvailability::catalogUnavailable;
  // None when its request failed.
  std::optional<GiftCatalog> catalog;
  CheckoutDecision checkout;
  // The gateway context's checkout country; empty when it has none.
  std::string checkoutCountry;
  GiftStoreOffers googleOffers;
  GiftStoreOffers googleSubscriptionOffers;
};

// The verdict from its facts, first match wins: no catalogue; catalogue not enabled; a
// sellable one-off store offer; the gateway route (no terms or no methods: unavailable);
// otherwise the store route with nothing sellable.
GiftPurchaseAvailability giftPurchaseVerdict(const std::optional<GiftCatalog>& catalog, const CheckoutDecision& route,
                                             bool sellableStoreOffer);

// The offers whose term is one of the catalogue's terms and whose product id is the table's
// id for that term.
GiftStoreOffers giftSellableOffers(const GiftStoreOffers& offers, const GiftCatalog& catalog,
                                   const GiftStoreProductTable& table);

}  // namespace korvel::app
