#pragma once

// StorePurchaseRecovery: the purchases the store reported that no checkout settled (the app
// was closed before the answer, another account or device bought, the store reported earlier
// purchases again, or a checkout handed one over). Each is kept pending under its receipt key
// until it is verified for the signed-in account and, where the store waits for it, completed
// with the store; one verification runs per key at a time. Everything lives in memory.
//
//   auto recovery = std::make_shared<StorePurchaseRecovery>(StorePurchaseRecovery::Steps{.recoverable = ..., .verify = ..., .complete = ..., .consumeAfterDelivery = ...});
//   recovery.listen(store);                  // every purchase of the stream goes to process
//   bool delivered = co_await recovery.process(purchase);
//   bool allDelivered = co_await recovery.retryPending();
//   recovery.tally();                        // {pending, found, delivered}

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services/store/plugin/store_plugin.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct StoreRecoveryTally {
  int pending = 0;
  int found = 0;
  int delivered = 0;

  friend bool operator==(const StoreRecoveryTally&, const StoreRecoveryTally&) = default;
};

class StorePurchaseRecovery : public std::enable_shared_from_this<StorePurchaseRecovery> {
 public:
  struct Steps {
    // Whether the recovery looks at purchases of the product.
    std::function<bool(const std::string& productId)> recoverable;
    // True when the purchase was delivered to the account.
    std::function<toolkit::async::Future<bool>(const StorePurchaseUpdate&)> verify;
    // Completes a delivered purchase with the store.
    std::function<toolkit::async::Future<void>(const StorePurchaseUpdate&)> complete;
    std::function<bool(const StorePurchaseUpdate&)> consumeAfterDelivery;
  };

  explicit StorePurchaseRecovery(Steps steps) : _steps(std::move(steps)) {}

  // Subscribes to the store's purchase stream once; stream errors are ignored.
  void listen(StorePlugin& store);
  // Delivered or not; a purchase not delivered stays pending.
  toolkit::async::Future<bool> process(const StorePurchaseUpdate& purchase);
  // Processes every pending purchase at once; true when all were delivered (or none pending).
  toolkit::async::Future<bool> retryPending();

  StoreRecoveryTally tally() const;
  // Forgets what was found and delivered; the pending purchases stay.
  void resetTally();

 private:
  static toolkit::async::Task<bool> verifyAndComplete(std::shared_ptr<StorePurchaseRecovery> self, std::string key,
                                                      StorePurchaseUpdate purchase);
  static toolkit::async::Task<bool> allDelivered(std::vector<toolkit::async::Future<bool>> answers);

  Steps _steps;
  std::vector<std::pair<std::string, StorePurchaseUpdate>> _pending;
  std::map<std::string, toolkit::async::Future<bool>> _inFlight;
  std::set<std::string> _seen;
  std::set<std::string> _delivered;
  std::shared_ptr<StorePurchaseSubscription> _subscription;
};

}  // namespace korvel::app
