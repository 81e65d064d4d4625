#pragma once

// The purchase page of the one catalogue package an assistant action names ("package_id",
// and optionally "pricing_id"): the subscription page for that package with the country that
// holds it, the package's city and the term of the pricing (or of the store product to buy
// at once). The catalogue no longer holding exactly one such package, or the pricing not
// matching exactly one of its prices, gives no page and "zel_catalog_changed".
//
//   ZelCatalogPage built = co_await zelCatalogPage(action->parameters, {.isCurrent = alive});
//   if (!built.page) controller.showError(*built.errorKey);

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ZelCatalogPage {
  toolkit::ui::WidgetPtr page;
  std::optional<std::string> errorKey;
};

struct ZelCatalogPageOptions {
  CurrencyTest isCurrent;
  // The store product the page buys at once, and what it calls when the store reports the
  // purchase (store platforms only).
  std::optional<std::string> autoPurchaseProductId;
  std::function<void()> onStorePurchased;
};

toolkit::async::Task<ZelCatalogPage> zelCatalogPage(json::Json parameters, ZelCatalogPageOptions options = {});

}  // namespace korvel::app
