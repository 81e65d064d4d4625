#pragma once

// The delivery recovery's process-wide state and its runs. Recovery runs form a chain: each
// waits for the one before (whatever became of it), then runs its task only while its account
// scope is current and its caller's test holds; while the task runs, recoveryScope and
// recoveryCheck name it, so a purchase verified meanwhile (also one from the stream listener)
// is judged for that account.
//
//   Future<void> run = runStoreRecovery(scope, [] { return recovery().retryPending().then(...); }, isCurrent);

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/store/purchases/store_purchase_recovery.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct StoreRecoveryState {
  std::shared_ptr<StorePurchaseRecovery> recovery;
  // "<owner>|<receipt key>" of purchases the backend rejected for an account.
  std::set<std::string> refusedReceipts;
  std::optional<AccountRequestScope> recoveryScope;
  CurrencyTest recoveryCheck;
  // "store_purchase_rejected" when the last verification met a refusal mark.
  std::optional<std::string> lastRecoveryRefusal;
  bool recoveryStarted = false;
  std::optional<toolkit::async::Future<void>> recoveryRun;
  std::optional<AccountRequestScope> recoveryRunScope;
  int runSerial = 0;
  std::optional<toolkit::async::ChangeNotifier::ListenerId> accountListener;
};

StoreRecoveryState& storeRecoveryState();
// The recovery instance, made on first use with the service's own steps.
StorePurchaseRecovery& storeRecovery();
void resetStoreRecoveryState();

// Starts a run for the scope after the runs before it; the task is made when its turn comes.
// A run without a scope runs for whoever is signed in when its purchases are verified.
toolkit::async::Future<void> runStoreRecovery(std::optional<AccountRequestScope> scope,
                                              std::function<toolkit::async::Future<void>()> task,
                                              CurrencyTest isCurrent = {});

}  // namespace korvel::app
