#pragma once

// NopayStoreQuery: asks the platform's app store for the prices of a kept route (the hint's
// store products), given the remembered prices and a reader of the milliseconds since the
// lookup began. LiveNopayStoreCatalog is this platform's: it has no app store, so it answers
// no result at once, and a lookup ends with the remembered prices or with none.
//
//   std::optional<NopayStorePriceResult> fresh = co_await query->query(hint, cached, elapsedMs);

#include <cstdint>
#include <functional>
#include <optional>

#include "app/features/nopay/offer/records/price_hint.h"
#include "app/features/nopay/store/nopay_store_price_result.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayStoreQuery {
 public:
  virtual ~NopayStoreQuery() = default;
  // A fresh result with the store's formatted prices, or none; a failure counts as none.
  virtual toolkit::async::Future<std::optional<NopayStorePriceResult>> query(
      PriceHint hint, NopayCachedStorePrices cached, std::function<std::int64_t()> elapsedMs) = 0;
};

class LiveNopayStoreCatalog final : public NopayStoreQuery {
 public:
  toolkit::async::Future<std::optional<NopayStorePriceResult>> query(
      PriceHint hint, NopayCachedStorePrices cached, std::function<std::int64_t()> elapsedMs) override;
};

}  // namespace korvel::app
