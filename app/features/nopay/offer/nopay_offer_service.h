#pragma once

// NopayOfferService: loads, fetches, shares and re-checks the test-drive offer per account.
// A cached offer under a day old is answered at once (a cached hidden, ineligible one is
// re-checked in the background and the fresh state handed to the re-check listener);
// otherwise the offer is fetched, with concurrent callers for the same account sharing one
// fetch. A refusal of the API becomes an ordinary offer with that reason; any other API
// error a hidden card carrying the last price and the error. The account scope moves on with
// every change of the signed-in account, and a result computed for an older scope comes back
// discarded (no offer, hidden), never as another account's offer.
//
//   NopayOfferService service({.api = api, .cache = cache, .feed = log, ...});
//   NopayOfferState state = co_await service.load();
//   if (!service.isCurrent(state)) return;   // the account changed meanwhile

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/offer/nopay_offer_cache.h"
#include "app/features/nopay/offer/nopay_offer_source.h"
#include "app/features/nopay/offer/nopay_offer_state.h"
#include "app/features/nopay/store/nopay_store_prices.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Records one test-drive event with its properties (the test drive's event feed).
using NopayOfferLog = std::function<void(std::string event, json::Json properties)>;

class NopayOfferService : public std::enable_shared_from_this<NopayOfferService> {
 public:
  struct Parts {
    std::shared_ptr<NopayOfferSource> api;
    std::shared_ptr<NopayOfferCache> cache;
    NopayOfferLog feed;
    // Null: no store price lookups.
    std::shared_ptr<NopayStorePrices> storePrices;
    // The signed-in account's key, "" when signed out.
    std::function<std::string()> accountKey;
    std::int64_t build = 0;
  };

  // A cached offer older than this is fetched again even while its lifetime lasts.
  static constexpr std::chrono::seconds kReuseAtMost{86400};

  explicit NopayOfferService(Parts parts);

  // The current offer state; force skips the cache.
  toolkit::async::Future<NopayOfferState> load(bool force = false);
  // Takes the current account key, then answers the scope counter.
  std::int64_t accountScope();
  bool isCurrent(const NopayOfferState& state) { return state.scope == accountScope(); }
  toolkit::async::Future<void> forgetOffer();

  // Hears the fresh states of background re-checks.
  void setRecheckListener(std::function<void(const NopayOfferState&)> listener) { _recheck = std::move(listener); }
  bool recheckRunning() const { return _recheckRunning; }

 private:
  struct Inflight {
    std::string accountKey;
    std::int64_t scope = 0;
    std::uint64_t id = 0;
    toolkit::async::Future<NopayOfferState> state;
  };

  static toolkit::async::Task<NopayOfferState> loadTask(std::shared_ptr<NopayOfferService> self, bool force);
  static toolkit::async::Task<NopayOfferState> fetchOnce(std::shared_ptr<NopayOfferService> self, std::string accountKey,
                                                         std::int64_t scope);
  static toolkit::async::Task<NopayOfferState> finish(std::shared_ptr<NopayOfferService> self,
                                                      std::shared_ptr<const NopayOffer> offer, bool cached,
                                                      std::int64_t scope);
  static toolkit::async::Task<void> exposure(std::shared_ptr<NopayOfferService> self,
                                             std::shared_ptr<const NopayOffer> offer, bool cached);
  static toolkit::async::Task<void> recheckInBackground(std::shared_ptr<NopayOfferService> self,
                                                        std::string accountKey, std::int64_t scope);

  toolkit::async::Future<NopayOfferState> fetch(std::string accountKey, std::int64_t scope);
  bool movedOn(std::int64_t scope) { return accountScope() != scope; }

  Parts _parts;
  std::optional<std::string> _lastKey;
  std::int64_t _scope = 0;
  std::function<void(const NopayOfferState&)> _recheck;
  bool _recheckRunning = false;
  std::optional<Inflight> _inflight;
  std::uint64_t _fetches = 0;
};

}  // namespace korvel::app
