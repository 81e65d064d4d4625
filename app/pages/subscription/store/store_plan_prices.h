#pragma once

// The prices the store route shows: a store product's price text for the store count (the
// seats or one-time places the order takes), its per-month and saving line against the
// one-month product of the same kind, the plan that gets the best-value badge, and the amount
// of the selection that the action bar and the one-time block show. Read from the store
// service's loaded offers; with no store plug-in nothing is loaded and the product's own
// price text is all there is.
//
//   planPriceText(page, product)          // "$39.99", or the price of the count's offer
//   planTermValue(page, texts, product)   // "… per month · save 33 %", none for one month
//   nativeBestValueId(page, products)     // the product with the best saving, or none
//   selectionAmount(page, texts)          // {"$12.99", "store_period_3months"}

#include <optional>
#include <string>
#include <vector>

#include "app/services/store/offer/store_offer.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class SubscriptionPageState;

// The store count the plan prices are for: _storeQuantity in auto-renewal mode, the store
// one-time count in one-time mode.
int storePlanCount(const SubscriptionPageState& page);

// The store sells a one-time count above 1 as one purchase of the single product times the
// count: one-time mode, a count above 1, and the App Store.
bool countMultipliesPrice(const SubscriptionPageState& page, const StoreOffer& offer);
// The offer's price text, or the product's raw price times the count written like the store.
std::string offerPriceText(const SubscriptionPageState& page, const StoreOffer& offer);

// The amount and the line under it of the selected offer; two empty texts without one.
struct SelectionAmount {
  std::string amount;
  std::string secondary;
};
SelectionAmount selectionAmount(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts);

// The prices a product's per-month line and best-value rank are computed from.
struct PlanQuote {
  std::string currency;
  // The one-month counterpart's amount in the same currency, none without one.
  std::optional<std::string> monthlyBase;
  int months = 0;
  std::optional<std::string> priceTemplate;
  std::optional<std::string> total;
};
PlanQuote nativeTermQuote(const SubscriptionPageState& page, const StoreProductDetails& product);
PlanQuote planQuote(const SubscriptionPageState& page, const StoreProductDetails& product);

// The row's price: the count's offer price for a count of 2 or more, else the loaded offer's
// price text, else the product's own.
std::string planPriceText(const SubscriptionPageState& page, const StoreProductDetails& product);
// The per-month and saving line of a term above one month; none otherwise.
std::optional<std::string> planTermValue(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                                         const StoreProductDetails& product);
// The product with the lowest per-month price among those that save (bestSavingTerm).
std::optional<std::string> nativeBestValueId(const SubscriptionPageState& page,
                                             const std::vector<StoreProductDetails>& products);

}  // namespace korvel::app
