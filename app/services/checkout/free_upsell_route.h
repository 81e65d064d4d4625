#pragma once

// upsellForRoute: the free tier's upsell as the purchase route may show it. Where web
// checkout through a payment gateway is not allowed the price sums would be stripped; on this
// desktop platform gateway checkout is always allowed, so the upsell comes back unchanged,
// at once.
//
//   std::optional<FreeUpsell> shown = co_await upsellForRoute(caps.upsell);

#include <optional>

#include "app/models/free_tier/free_upsell.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

toolkit::async::Future<std::optional<FreeUpsell>> upsellForRoute(std::optional<FreeUpsell> upsell);

}  // namespace korvel::app
