#pragma once

// The page's shared-seat store quotes: the backend's confirmed price for each shared store
// offer the page may sell, asked for the store's storefront, kept under the offer's key, asked
// again before the first one expires. Each refresh takes a new generation; only the newest
// publishes. Asked on the store route only; on the web route the set stays empty.
//
//   co_await refreshSharedNativeQuotes(page);   // declared in page_store.h
//   if (const SharedStoreQuote* quote = sharedQuoteOf(page, offer)) ...

#include <memory>
#include <optional>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/orders/shared_store_quote.h"
#include "app/services/store/offer/store_offer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// At most this many quote requests of one refresh are in flight together.
inline constexpr std::size_t kSharedQuoteBatch = 4;

// The inner refresh, publishing while `isCurrent` holds.
toolkit::async::Task<void> refreshSharedNativeQuotesFor(std::shared_ptr<SubscriptionPageState> page,
                                                        CurrencyTest isCurrent);
// Arms the quote refresh timer for the earliest expiry of the page's quotes (none: no timer).
void scheduleSharedQuoteRefresh(SubscriptionPageState& page);
// The applied store promo offer when it is a shared product with an offer id, applied for the
// current account revision on the shared tariff.
std::optional<StoreOffer> sharedPromoOffer(const SubscriptionPageState& page);
// Some plan's available shared quote is sold on the play store.
bool sharedStoreSalesOpen(const SubscriptionPageState& page);
// The page's quote for the offer (purchase quantity 1), or null.
const SharedStoreQuote* sharedQuoteOf(const SubscriptionPageState& page, const StoreOffer& offer);

}  // namespace korvel::app
