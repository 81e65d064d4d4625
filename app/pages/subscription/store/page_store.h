#pragma once

// The subscription page's store side. This platform has no app store: the page's route is
// the web one from initState on, the store catalogue stays empty (MyPurch), and these
// functions answer as the store route does when the store offers nothing:
//
//   getProducts(page);                       // _storeProducts stays empty
//   co_await reloadProducts(page.self());    // the probe answers at once: no store
//   autoRenewalLocked(page) == false         // no store subscription was bought here
//   co_await startPurchase(...);             // "cannot_find_pricing_id": the store knows no product
//
// The store-unavailable sheet opened from here names no store (there is none to name).
// Who calls what: start/ calls reloadProducts once after the first frame when the route is
// the store's (never here); the free order's bar shows buildStoreLegalLinks.

#include <memory>
#include <optional>
#include <string>

#include "app/models/account_info.h"
#include "app/services/store/catalog/store_offer.h"
#include "app/services/store/refusal/store_refusal.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

// Rebuilds _storeProducts from the store's product details for the tier and mode, keeping a
// product the user picked by hand while it is still listed; empty when the store has none.
void getProducts(SubscriptionPageState& page);
// Reloads the store catalogue through a bounded probe (cancelled with the page); sets
// _storeCatalogLoading meanwhile, then getProducts.
toolkit::async::Task<void> reloadProducts(std::shared_ptr<SubscriptionPageState> page);
// Bumps the shared quote generation; refreshes shared store quotes on the store route only.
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

// A store purchase of `productId`: the plan of the product's term, then MyPurch::buy. The store
// must know the product first; here it knows none and the page shows "cannot_find_pricing_id".
toolkit::async::Task<void> startPurchase(std::shared_ptr<SubscriptionPageState> page, AccountInfo accountInfo,
                                         std::string productId, std::optional<StoreOffer> purchaseOffer);
// From the gateway form with the method "googlepay" (no method table offers it here).
toolkit::async::Task<void> startGooglePayFromCheckout(std::shared_ptr<SubscriptionPageState> page);
// The store's error callback: records the failure and reloads the products while current.
void onStorePurchaseFailure(SubscriptionPageState& page, const std::string& error, const std::string& attemptId);
// A refusal from the store: resolves it, asks the backend when told to, keeps it and offers
// the web site when the resolution says so.
toolkit::async::Task<void> onStoreRefused(std::shared_ptr<SubscriptionPageState> page, StoreRefusal refusal,
                                          int noticeRevision);
// Opens the store-unavailable sheet with the page's methods, order handoff and sign-in link.
toolkit::async::Task<void> openStoreUnavailableSheet(std::shared_ptr<SubscriptionPageState> page,
                                                     std::optional<int> noticeRevision = std::nullopt);

// The centred row of the two legal links ("privacy_policy", "terms_of_use") on the website.
toolkit::ui::WidgetPtr buildStoreLegalLinks(SubscriptionPageState& page);

}  // namespace korvel::app
