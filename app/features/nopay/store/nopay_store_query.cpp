/*
 * Returns an already completed, empty answer, which leaves runLookup to end with its cached or
 * missing result.
 */
#include "app/features/nopay/store/nopay_store_query.h"

namespace korvel::app {

toolkit::async::Future<std::optional<NopayStorePriceResult>> LiveNopayStoreCatalog::query(
    PriceHint, NopayCachedStorePrices, std::function<std::int64_t()>) {
  return toolkit::async::makeReadyFuture(std::optional<NopayStorePriceResult>());
}

}  // namespace korvel::app
