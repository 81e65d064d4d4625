#pragma once

// The subscription page's store side: the store catalogue on the page, the store purchase
// entry, the store's refusals and failures, and the legal links. The page is on the store
// route only where a store plug-in is installed and its catalogue does not say that no store
// is there; with no plug-in (this platform) the route is the web one from initState on, the
// store catalogue stays empty (MyPurch), and these functions answer as the store route does
// when the store offers nothing:
//
//   getProducts(page);                       // _storeProducts stays empty
//   co_await reloadProducts(page.self());    // the probe answers at once: no store
//   autoRenewalLocked(page) == false         // no store subscription was bought here
//   co_await startPurchase(...);             // "cannot_find_pricing_id": the store knows no product
//
// Who calls what: start/ calls reloadProducts once after the first frame on the store route;
// the store-route view (store_route_view.h) lists the products and its action bar starts
// the purchase; the free order's bar shows buildStoreLegalLinks.

#include <memory>
#include <optional>
#include <string>

#include "app/models/account_info.h"
#include "app/services/store/offer/store_offer.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/store/refusal/store_refusal.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Rebuilds _storeProducts from the store's product details for the tier and mode (on the shared
// tariff of the store route: one sellable shared offer per term, the renewal mode following
// what the store sells), keeping a product the user picked by hand while it is still listed;
// empty when the store has none.
void getProducts(SubscriptionPageState& page);
// The store has a loaded offer for the product and its shared quote matches it.
bool sharedNativeProductAvailable(const SubscriptionPageState& page, const StoreProductDetails& product);
// Reloads the store catalogue through a bounded probe (cancelled with the page); sets
// _storeCatalogLoading meanwhile, refreshes the shared quotes, then getProducts. A store that
// says it is not there, gives no catalogue in time, or whose query failed sends the page to
// the web route. Never fails.
toolkit::async::Task<void> reloadProducts(std::shared_ptr<SubscriptionPageState> page);
// Bumps the shared quote generation; refreshes shared store quotes on the store route only
// (shared_native_quotes.h).
toolkit::async::Task<void> refreshSharedNativeQuotes(std::shared_ptr<SubscriptionPageState> page);

// Shared: no upgrade possible and a shared store subscription held; personal: a store
// subscription was bought on this page and no upgrade quantity is set.
bool autoRenewalLocked(const SubscriptionPageState& page);
// The shared tier on the store route in subscription mode with a shared subscription to
// upgrade (never on the web route).
bool sharedStoreUpgrading(const SubscriptionPageState& page);
bool isAndroidSubscriptionUpgrade(const SubscriptionPageState& page);

// Sets _storeError and _storeErrorIsInfo; a text gets a fresh stamp of `revision`.
void setStoreError(SubscriptionPageState& page, std::optional<std::string> text, int revision, bool info = false);

// A store purchase of `productId` (empty: none): the plan of the product's term, then the store
// attempt (store_buy.h). The store must know the product first; with no store it knows none and
// the page shows "cannot_find_pricing_id". `callerCurrent` answering false and a
// `paymentOwner` that is no longer the page's attempt stop it.
toolkit::async::Task<void> startPurchase(std::shared_ptr<SubscriptionPageState> page, AccountInfo accountInfo,
                                         std::string productId, std::optional<StoreOffer> purchaseOffer,
                                         CurrencyTest callerCurrent = {}, RequestToken paymentOwner = nullptr);
// From the gateway form with the method "googlepay" (no method table offers it here).
toolkit::async::Task<void> startGooglePayFromCheckout(std::shared_ptr<SubscriptionPageState> page);
// The store's error callback: records the failure (or the pending activation), re-reads the
// products while current and shows the message.
void onStorePurchaseFailure(SubscriptionPageState& page, const std::string& message, const std::string& attemptId,
                            CurrencyTest isCurrent = {}, std::optional<int> noticeRevision = std::nullopt);
// A refusal from the store: waits up to 6 s for the analytics queue to reach the backend and
// then reads the checkout context again, resolves the refusal against the checkout account's
// gateway allowance, asks the backend when told to, keeps it and offers the web site when the
// resolution says so.
toolkit::async::Task<void> onStoreRefused(std::shared_ptr<SubscriptionPageState> page, StoreRefusal refusal,
                                          int noticeRevision, CurrencyTest isCurrent = {});
// Opens the store-unavailable sheet with the page's methods, order handoff and sign-in link.
toolkit::async::Task<void> openStoreUnavailableSheet(std::shared_ptr<SubscriptionPageState> page,
                                                     std::optional<int> noticeRevision = std::nullopt);

// The centred row of the two legal links ("privacy_policy", "terms_of_use") on the website.
toolkit::ui::WidgetPtr buildStoreLegalLinks(SubscriptionPageState& page);

}  // namespace korvel::app
