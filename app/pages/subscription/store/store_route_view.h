#pragma once

// The store-route view of the subscription page: the app bar, the cards of the form's top (test
// drive, purchase location, pending order, free slot, inline trial, shared seats), the plans the
// store sells (one row per store product with its per-month line, the best-value badge and the
// price for the count, the selected one marked), the one-time / auto-renewal toggle with the
// subscription-blocked dialog while renewal is locked, the empty-catalogue notice with its
// reload, the blocks of store_route_blocks.h, the free order on the free tariff, and the store
// action bar at the bottom. Shown only while the page is on the store
// route (a store plug-in is installed and its catalogue did not say no store is there).
//
//   if (_webRoute == false) return buildStoreRouteView(*this, context);

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr const char* kStoreRouteViewKey = "store-route-view";
inline constexpr const char* kStorePlanKeyPrefix = "store-plan-";
inline constexpr const char* kStoreCatalogLoadingKey = "store-catalog-loading";
inline constexpr const char* kStoreReloadKey = "store-reload-products";
inline constexpr const char* kStoreModeToggleKey = "store-purchase-mode";
inline constexpr const char* kStoreEmptyKeyPrefix = "catalog-empty-";
inline constexpr const char* kStoreWebHandoffKey = "store-unavailable-web-handoff";

// The page takes the store route: a store plug-in is installed and no catalogue load has said
// that the store is not there.
bool storeRouteOffered();

toolkit::ui::WidgetPtr buildStoreRouteView(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// The user picked the store product `productId` in the list.
void pickStoreProduct(SubscriptionPageState& page, const std::string& productId);
// The toggle: one-time at once; auto-renewal, unless renewal is locked (then the
// subscription-blocked dialog shows instead).
void chooseStoreOneTime(SubscriptionPageState& page);
void chooseStoreRenewal(SubscriptionPageState& page);

}  // namespace korvel::app
