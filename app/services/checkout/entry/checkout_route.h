#pragma once

// resolveCheckoutRoute: whether a purchase goes through the app store or through the web
// payment gateways, and why. First rule that applies:
//   1. an installation no store delivered (developerId): gateway, storeless;
//   2. a sideloaded copy on a Google Play device: gateway, sideload;
//   3. the gateway not allowed: store, store;
//   4. else the gateway, because the store did not answer (storeUnresponsive), its catalogue
//      failed (storeCatalogFailed), or the backend allows it (serverFlag).
//
//   CheckoutDecision d = resolveCheckoutRoute(InstallChannelService::current(), allowed,
//                                             StorePlatform::other, {.storeUnresponsive = true});
//   analytics["route"] = std::string(d.analyticsValue());   // "gateway"

#include <string>
#include <string_view>

#include "app/services/local_stores/install_channel.h"

namespace korvel::app {

enum class CheckoutRoute { gateway, store };

// Why a checkout takes its route.
enum class CheckoutReason { storeless, sideload, serverFlag, storeCatalogFailed, storeUnresponsive, stickyGateway, store };

// The platform's app store: Google Play, or another (or none).
enum class StorePlatform { play, other };

// "CheckoutRoute.gateway", "CheckoutRoute.store".
std::string toString(CheckoutRoute route);
// "storeless", "sideload", "server_flag", "store_catalog_failed", "store_unresponsive",
// "sticky_gateway", "store".
std::string_view analyticsText(CheckoutReason reason);

struct CheckoutDecision {
  CheckoutRoute route = CheckoutRoute::gateway;
  CheckoutReason reason = CheckoutReason::serverFlag;

  // "gateway" or "store".
  std::string_view analyticsValue() const { return route == CheckoutRoute::gateway ? "gateway" : "store"; }

  friend bool operator==(const CheckoutDecision&, const CheckoutDecision&) = default;
};

struct StoreState {
  bool storeCatalogFailed = false;
  bool storeUnresponsive = false;
};

CheckoutDecision resolveCheckoutRoute(InstallChannel installChannel, bool gatewayCheckoutAllowed, StorePlatform store,
                                      StoreState storeState = {});

}  // namespace korvel::app
