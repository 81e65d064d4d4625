#include "app/services/checkout/entry/checkout_route.h"

namespace korvel::app {

std::string toString(CheckoutRoute route) {
  return route == CheckoutRoute::gateway ? "CheckoutRoute.gateway" : "CheckoutRoute.store";
}

std::string_view analyticsText(CheckoutReason reason) {
  switch (reason) {
    case CheckoutReason::storeless:
      return "storeless";
    case CheckoutReason::sideload:
      return "sideload";
    case CheckoutReason::serverFlag:
      return "server_flag";
    case CheckoutReason::storeCatalogFailed:
      return "store_catalog_failed";
    case CheckoutReason::storeUnresponsive:
      return "store_unresponsive";
    case CheckoutReason::stickyGateway:
      return "sticky_gateway";
    case CheckoutReason::store:
      return "store";
  }
  return "store";
}

CheckoutDecision resolveCheckoutRoute(InstallChannel installChannel, bool gatewayCheckoutAllowed, StorePlatform store,
                                      StoreState storeState) {
  if (installChannel == InstallChannel::developerId) return {CheckoutRoute::gateway, CheckoutReason::storeless};
  if (store == StorePlatform::play && installChannel == InstallChannel::sideload) {
    return {CheckoutRoute::gateway, CheckoutReason::sideload};
  }
  if (!gatewayCheckoutAllowed) return {CheckoutRoute::store, CheckoutReason::store};
  if (storeState.storeUnresponsive) return {CheckoutRoute::gateway, CheckoutReason::storeUnresponsive};
  if (storeState.storeCatalogFailed) return {CheckoutRoute::gateway, CheckoutReason::storeCatalogFailed};
  return {CheckoutRoute::gateway, CheckoutReason::serverFlag};
}

}  // namespace korvel::app
