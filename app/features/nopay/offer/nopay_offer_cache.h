#pragma once

// NopayOfferCache: the offer remembered in the app's preferences per account, with a lifetime
// that depends on the answer; the last price hint any offer carried; and the stamp of the
// last exposure event. All its data lives in the preferences; its operations run one after
// another in call order.
//
//   co_await cache.store(offer, accountKey);
//   std::optional<NopayCachedOffer> cached = co_await cache.read(accountKey);
//
// "nopay_offer_cache": {"v": 2, "saved_at": ms since 1970 UTC, "account", "offer"}
// "nopay_price_last":  {"saved_at", "hint"}
// "nopay_offer_exposed_ms": ms since 1970 UTC

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/offer/nopay_offer_state.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"

namespace korvel::app {

class NopayOfferCache {
 public:
  static constexpr std::string_view kOfferKey = "nopay_offer_cache";
  static constexpr std::string_view kPriceKey = "nopay_price_last";
  static constexpr std::string_view kExposedKey = "nopay_offer_exposed_ms";
  static constexpr std::int64_t kVersion = 2;
  // The longest stored text read back.
  static constexpr std::size_t kMaxStoredBytes = 64 * 1024;
  // At most one exposure event in this long.
  static constexpr std::chrono::seconds kExposureInterval{86400};

  // The device's time (UTC); empty: the current executor's clock.
  explicit NopayOfferCache(std::function<time::WallTime()> wallNow = {});

  // The offer cached for this account while its lifetime lasts; none otherwise. A record of
  // another version is removed. Never fails.
  toolkit::async::Future<std::optional<NopayCachedOffer>> read(std::string accountKey);
  // Records a fetched offer: its price hint as the last price, and the offer itself unless
  // its lifetime is zero (then the cached offer is removed). A failure of the preferences
  // reaches the caller.
  toolkit::async::Future<void> store(std::shared_ptr<const NopayOffer> offer, std::string accountKey);
  // The last stored price hint; none when there is none or it does not read. Never fails.
  toolkit::async::Future<std::optional<NopayCachedPrice>> lastPrice();
  // Removes the cached offer. Never fails.
  toolkit::async::Future<void> clearOffer();
  // Whether an exposure event is due now: none logged in the last day. When due, the stamp is
  // moved to now. A preferences failure answers true (the event goes out unstamped).
  toolkit::async::Future<bool> claimExposure();

  // How long the offer may be reused: zero for a contract not spoken here; a day when
  // eligible; 10 minutes for the reasons used and control; an hour for disabled, country,
  // platform and min_build; zero otherwise. A shorter positive offer_ttl_s wins.
  static time::Duration lifetimeOf(const NopayOffer& offer);

 private:
  std::function<time::WallTime()> _wallNow;
  std::shared_ptr<toolkit::async::SerialQueue> _queue = std::make_shared<toolkit::async::SerialQueue>();
};

}  // namespace korvel::app
