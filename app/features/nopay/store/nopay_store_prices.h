#pragma once

// NopayStorePrices: store price lookups for offers whose route is sold through the
// platform's app store. `begin` hands back a handle at once and runs the lookup behind it:
// the prices the store gave last time (remembered under "nopay_store_price_last") show at
// once; without them "missing" shows after the missing delay; the store's answer, or the
// give-up delay, settles the result. A store answer with a price of one service is
// remembered for the next lookup.
//
//   std::shared_ptr<NopayStorePrices> prices = liveNopayStorePrices(clock);
//   std::shared_ptr<NopayStorePriceHandle> handle = prices->begin(hint);

#include <cstddef>
#include <memory>
#include <string_view>

#include "app/features/nopay/offer/records/price_hint.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "app/features/nopay/state/clock/nopay_scheduler.h"
#include "app/features/nopay/store/nopay_store_price_handle.h"
#include "app/features/nopay/store/nopay_store_query.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/serial_queue.h"

namespace korvel::app {

class NopayStorePrices : public std::enable_shared_from_this<NopayStorePrices> {
 public:
  static constexpr std::string_view kPreferenceKey = "nopay_store_price_last";
  // The longest remembered text read back.
  static constexpr std::size_t kMaxStoredBytes = 4096;

  struct Parts {
    std::shared_ptr<NopayStoreQuery> catalog;
    std::shared_ptr<const NopayClock> clock;
    std::shared_ptr<const NopayScheduler> scheduler;
    time::Duration missingDelay = std::chrono::seconds(1);
    time::Duration giveUpDelay = std::chrono::seconds(10);
  };

  explicit NopayStorePrices(Parts parts) : _parts(std::move(parts)) {}

  // A new handle; the lookup runs in the background.
  std::shared_ptr<NopayStorePriceHandle> begin(PriceHint hint);

  const Parts& parts() const { return _parts; }
  // Writes of the remembered prices, one after another.
  toolkit::async::SerialQueue& writes() { return _writes; }

 private:
  Parts _parts;
  toolkit::async::SerialQueue _writes;
};

// This platform's lookups: the store catalogue that has no store, the real scheduler, 1 s and
// 10 s.
std::shared_ptr<NopayStorePrices> liveNopayStorePrices(std::shared_ptr<const NopayClock> clock);

}  // namespace korvel::app
