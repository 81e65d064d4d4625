/*
 * Queues recovery tasks behind one another using a single heap object that holds the tail of the
 * queue. runStoreRecovery passes the current tail to runAfter, stores the new run as the tail and
 * removes it again if no later run has replaced it. runAfter publishes the run's scope and test in
 * the same state for as long as the task is awaited, which is how the verification step learns
 * which account it is judging for. storeRecovery builds the recovery object on first use and wires
 * it to that step.
 */
#include "app/services/store/purchases/store_recovery_runs.h"

#include <exception>
#include <utility>

#include "app/services/store/purchases/store_delivery_completion.h"
#include "app/services/store/purchases/store_recovery_verify.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

bool sameScope(const std::optional<AccountRequestScope>& held, const AccountRequestScope& scope) {
  return held && held->expectedAccountRevision() == scope.expectedAccountRevision() &&
         held->authenticationGeneration() == scope.authenticationGeneration() && held->owner() == scope.owner() &&
         held->token() == scope.token();
}

Task<> runAfter(std::optional<Future<void>> previous, std::optional<AccountRequestScope> scope, CurrencyTest isCurrent,
                std::function<Future<void>()> task) {
  if (previous) {
    try {
      co_await *previous;
    } catch (const std::exception&) {
      // A failed run before this one does not stop this one.
    }
  }
  // Tested only after the wait, since the account can change while an earlier run is going on. A
  // missing scope or an empty test counts as passing.
  if ((scope && !scope->isCurrent()) || (isCurrent && !isCurrent())) co_return;
  StoreRecoveryState& state = storeRecoveryState();
  // A run without a scope leaves both fields alone.
  if (scope) {
    state.recoveryScope = scope;
    state.recoveryCheck = isCurrent;
  }
  // The failure is held back so that the fields below are cleared on success and failure alike
  // before the caller sees the exception.
  std::exception_ptr failure;
  try {
    co_await task();
  } catch (...) {
    failure = std::current_exception();
  }
  StoreRecoveryState& after = storeRecoveryState();
  // The state may have been reset or taken over by another scope during the await, so the fields
  // are cleared only if they still name this run's scope.
  if (scope && sameScope(after.recoveryScope, *scope)) {
    after.recoveryScope.reset();
    after.recoveryCheck = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

StoreRecoveryState& storeRecoveryState() {
  // Never deleted, so completions that arrive late in process shutdown still find a live object.
  static StoreRecoveryState* const instance = new StoreRecoveryState();
  return *instance;
}

StorePurchaseRecovery& storeRecovery() {
  StoreRecoveryState& state = storeRecoveryState();
  if (!state.recovery) {
    state.recovery = std::make_shared<StorePurchaseRecovery>(StorePurchaseRecovery::Steps{
        .recoverable = recoverableStoreProduct,
        .verify = verifyStorePurchase,
        .complete = completeDeliveredPurchase,
        .consumeAfterDelivery =
            [](const StorePurchaseUpdate& purchase) { return consumedAfterDelivery(purchase.productId); },
    });
  }
  return *state.recovery;
}

// Assigns in place, so references to the state stay valid. The queue tail is dropped too: the next
// run waits for nothing, and a task already going on is not stopped.
void resetStoreRecoveryState() { storeRecoveryState() = StoreRecoveryState{}; }

Future<void> runStoreRecovery(std::optional<AccountRequestScope> scope, std::function<Future<void>()> task, CurrencyTest isCurrent) {
  StoreRecoveryState& state = storeRecoveryState();
  Future<void> run = runAfter(state.recoveryRun, scope, std::move(isCurrent), std::move(task)).future();
  const int serial = ++state.runSerial;
  state.recoveryRun = run;
  state.recoveryRunScope = scope;
  run.onComplete([serial](const Future<void>&) {
    StoreRecoveryState& now = storeRecoveryState();
    // With runs 1 and 2 queued, run 1 completes while runSerial is 2 and leaves the tail alone;
    // run 2 then clears it.
    if (now.runSerial != serial) return;
    now.recoveryRun.reset();
    now.recoveryRunScope.reset();
  });
  return run;
}

}  // namespace korvel::app
