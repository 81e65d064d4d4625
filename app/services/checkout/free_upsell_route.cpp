#include "app/services/checkout/free_upsell_route.h"

#include <utility>

namespace korvel::app {

toolkit::async::Future<std::optional<FreeUpsell>> upsellForRoute(std::optional<FreeUpsell> upsell) {
  // Nothing to strip without sums; with sums the gateway checkout is allowed here, so they stay.
  return toolkit::async::makeReadyFuture(std::move(upsell));
}

}  // namespace korvel::app
