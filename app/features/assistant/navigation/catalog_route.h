#pragma once

// CatalogRoute: what the purchase page of one catalogue package opens with (the destination
// app_route::subscription).

#include <functional>
#include <optional>
#include <string>

#include "app/models/vpn_package_model.h"

namespace korvel::app {

struct CatalogRoute {
  // The package being bought, the country that holds it (its group id) and its city.
  VpnPackage package;
  std::optional<std::string> countryCode;
  std::optional<std::string> cityId;
  // The term the page opens on.
  std::optional<int> termMonths;
  // The store product the page buys at once, and what it calls when the store reports the
  // purchase (store platforms only).
  std::optional<std::string> autoPurchaseProductId;
  std::function<void()> onStorePurchased;
};

}  // namespace korvel::app
