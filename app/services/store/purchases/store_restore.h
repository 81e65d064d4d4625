#pragma once

// The user's restore of earlier store purchases, as one recovery run for the account signed
// in at the call (none given: no account test): the store is asked to deliver earlier purchases again, they get
// kStoreRestoreSettle to arrive through the purchase stream, and every pending purchase is
// tried once more. The outcome: a text for `onMessage` when purchases were found and some are
// still pending (or the store failed), else a refresh of the active services and `onDone`
// with whether any purchase was found. Nothing is told once the scope is no longer current.
//
//   co_await restoreStorePurchases(scope, onMessage, onDone);

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/store/purchases/store_purchase_recovery.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr time::Duration kStoreRestoreSettle = std::chrono::seconds(3);

toolkit::async::Future<void> restoreStorePurchases(std::optional<AccountRequestScope> scope,
                                                   std::function<void(const std::string&)> onMessage,
                                                   std::function<void(bool)> onDone);

// None when nothing was found or everything found was delivered; otherwise
// "store_purchase_rejected" (translated) for a rejection, else the activation-pending text.
std::optional<std::string> restoreOutcomeMessage(const StoreRecoveryTally& tally,
                                                 const std::optional<std::string>& refusal);

}  // namespace korvel::app
