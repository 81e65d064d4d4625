/*
 * Carries out a restore as a sequence of awaited steps inside a recovery run, testing the scope
 * again after each wait so that an account change ends it silently. The tally and
 * lastRecoveryRefusal are cleared first, filled while purchases are verified, and read once at the
 * end to choose between a message and a refresh. Failures of the store call or the refresh are
 * turned into a message instead of failing the run.
 */
#include "app/services/store/purchases/store_restore.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/store/purchases/store_checkout_messages.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/purchases/store_recovery_runs.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

bool stillCurrent(const std::optional<AccountRequestScope>& scope) { return !scope || scope->isCurrent(); }

Task<> restoreTask(std::optional<AccountRequestScope> scope, std::function<void(const std::string&)> onMessage,
                   std::function<void(bool)> onDone) {
  if (!stillCurrent(scope)) co_return;
  std::string failure;
  try {
    MyPurch::initializeRecovery();
    StorePurchaseRecovery& recovery = storeRecovery();
    // The tally and the refusal outlive a run, so both are cleared before the store is asked;
    // otherwise the outcome would include earlier results.
    recovery.resetTally();
    storeRecoveryState().lastRecoveryRefusal.reset();
    // Unfinished App Store transactions come through the stream by themselves here.
    if (!stillCurrent(scope)) co_return;
    co_await requireStorePlugin("restorePurchases").restorePurchases(std::nullopt);
    if (!stillCurrent(scope)) co_return;
    // Restored purchases arrive through the stream, apart from the call awaited above. Without
    // this pause the retry and the tally could miss them.
    co_await toolkit::async::delay(kStoreRestoreSettle);
    if (!stillCurrent(scope)) co_return;
    co_await recovery.retryPending();
    if (!stillCurrent(scope)) co_return;
    const StoreRecoveryTally tally = recovery.tally();
    // A message ends the restore without a refresh or onDone, even if part was delivered: found 2
    // and pending 1 takes this path.
    if (const std::optional<std::string> message = restoreOutcomeMessage(tally, storeRecoveryState().lastRecoveryRefusal)) {
      if (onMessage) onMessage(*message);
      co_return;
    }
    Future<void> refreshed = ActiveServicesCacheService::instance().requestRefresh({.accountScope = scope});
    co_await refreshed;
    // The refresh is another wait, so the scope is tested once more. Finding nothing still calls
    // onDone, with false.
    if (stillCurrent(scope) && onDone) onDone(tally.found > 0);
    co_return;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Told after the handler, under the same scope test as the other outcomes.
  if (stillCurrent(scope) && onMessage) onMessage(failure);
}

}  // namespace

Future<void> restoreStorePurchases(std::optional<AccountRequestScope> scope, std::function<void(const std::string&)> onMessage,
                                   std::function<void(bool)> onDone) {
  // Shared holders let copies of the task function refer to the same callbacks until its turn
  // comes; restoreTask then takes its own copies by value, which last across its waits.
  auto message = std::make_shared<std::function<void(const std::string&)>>(std::move(onMessage));
  auto done = std::make_shared<std::function<void(bool)>>(std::move(onDone));
  return runStoreRecovery(
      scope, [scope, message, done] { return restoreTask(scope, *message, *done).future(); },
      scope ? scope->currencyTest() : CurrencyTest{});
}

std::optional<std::string> restoreOutcomeMessage(const StoreRecoveryTally& tally,
                                                 const std::optional<std::string>& refusal) {
  // Found 3 and pending 0 gives no message. Found 3 and pending 1 gives the rejection text if the
  // last purchase judged met a refusal mark, and the activation text otherwise.
  if (tally.found == 0 || tally.pending == 0) return std::nullopt;
  if (refusal == kStorePurchaseRejected) return MyAPI::tr(kStorePurchaseRejected);
  return storeActivationPendingText();
}

}  // namespace korvel::app
