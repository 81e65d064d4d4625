/*
 * Takes purchases from the store's stream or from a caller, lists them as pending and tries to
 * deliver them. process records the purchase under its receipt key, then starts verifyAndComplete
 * or joins the run already going for that key. Only a run that gets through both verification and
 * any needed completion removes the entry; otherwise it waits for retryPending or another report
 * from the store.
 */
#include "app/services/store/purchases/store_purchase_recovery.h"

#include <algorithm>
#include <exception>

#include "app/services/api/my_api.h"
#include "app/services/store/purchases/store_purchase_keys.h"
#include "lib/log/log.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

void StorePurchaseRecovery::listen(StorePlugin& store) {
  if (_subscription) return;
  // The recovery owns the subscription, so a strong pointer in the callback could keep both alive;
  // weak_from_this also needs the object to be held by a shared_ptr.
  std::weak_ptr<StorePurchaseRecovery> weak = weak_from_this();
  _subscription = store.listen(
      [weak](const std::vector<StorePurchaseUpdate>& batch) {
        const std::shared_ptr<StorePurchaseRecovery> self = weak.lock();
        if (!self) return;
        for (const StorePurchaseUpdate& purchase : batch) self->process(purchase).ignore();
      },
      [](const std::string& error) { log::debug("store", "recovery: purchase stream error ignored: " + error); });
}

Future<bool> StorePurchaseRecovery::process(const StorePurchaseUpdate& purchase) {
  const bool settled = purchase.status == StorePurchaseStatus::purchased ||
                       purchase.status == StorePurchaseStatus::restored;
  if (!settled || !_steps.recoverable || !_steps.recoverable(purchase.productId)) {
    return toolkit::async::makeReadyFuture(false);
  }
  const std::string key = storeReceiptKey(purchase);
  const auto listed = std::find_if(_pending.begin(), _pending.end(), [&](const auto& entry) { return entry.first == key; });
  if (listed != _pending.end()) {
    // A repeated report refreshes the data but keeps the entry's place in the list.
    listed->second = purchase;
  } else {
    _pending.emplace_back(key, purchase);
  }
  _seen.insert(key);
  // The purchase is already listed at this point, so one that arrives while signed out is kept for
  // a later retry.
  if (!MyAPI::auth()) return toolkit::async::makeReadyFuture(false);
  if (const auto running = _inFlight.find(key); running != _inFlight.end()) return running->second;
  Future<bool> run = verifyAndComplete(shared_from_this(), key, purchase).future();
  // A run that finished at once is not registered, since its old answer would be handed to later
  // calls for the key.
  if (!run.isReady()) {
    _inFlight.emplace(key, run);
    std::weak_ptr<StorePurchaseRecovery> weak = weak_from_this();
    run.onComplete([weak, key](const Future<bool>&) {
      if (const auto self = weak.lock()) self->_inFlight.erase(key);
    });
  }
  return run;
}

// The arguments are taken by value so that the recovery, key and purchase outlive the suspensions.
Task<bool> StorePurchaseRecovery::verifyAndComplete(std::shared_ptr<StorePurchaseRecovery> self, std::string key,
                                                    StorePurchaseUpdate purchase) {
  try {
    if (!co_await self->_steps.verify(purchase)) co_return false;
    const bool consume = self->_steps.consumeAfterDelivery && self->_steps.consumeAfterDelivery(purchase);
    // If completion throws, the entry stays pending although verification succeeded, so a retry
    // verifies the same purchase again.
    if (awaitsCompletion(purchase) || consume) co_await self->_steps.complete(purchase);
  } catch (const std::exception& error) {
    log::debug("store", std::string("recovery: purchase left pending: ") + error.what());
    co_return false;
  }
  std::erase_if(self->_pending, [&](const auto& entry) { return entry.first == key; });
  self->_delivered.insert(key);
  co_return true;
}

Future<bool> StorePurchaseRecovery::retryPending() {
  // A copy is walked because process may change the pending list while the loop runs.
  std::vector<StorePurchaseUpdate> snapshot;
  for (const auto& [key, purchase] : _pending) snapshot.push_back(purchase);
  std::vector<Future<bool>> answers;
  for (const StorePurchaseUpdate& purchase : snapshot) answers.push_back(process(purchase));
  return allDelivered(std::move(answers)).future();
}

Task<bool> StorePurchaseRecovery::allDelivered(std::vector<Future<bool>> answers) {
  bool all = true;
  // The await stands before "&& all" so that every answer is awaited, even after a false one.
  for (const Future<bool>& answer : answers) all = (co_await answer) && all;
  co_return all;
}

StoreRecoveryTally StorePurchaseRecovery::tally() const {
  // Found and delivered count distinct receipt keys, so a purchase reported twice counts once.
  return {.pending = static_cast<int>(_pending.size()),
          .found = static_cast<int>(_seen.size()),
          .delivered = static_cast<int>(_delivered.size())};
}

void StorePurchaseRecovery::resetTally() {
  // Purchases still pending are counted as found again when they are next processed.
  _seen.clear();
  _delivered.clear();
}

}  // namespace korvel::app
