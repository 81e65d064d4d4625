#pragma once

// The restore of the account's store purchases asked for by the assistant. What came of it
// floats for 8 s over the app, around the root navigator (zelNavigatorKey): the store
// service's texts (a failure, a rejected purchase, an activation still pending) as errors
// ("restore_failed"), and its final report as information ("restore_result":
// "successful_restored" when a purchase was restored, else "zel_restore_nothing_found").
// Without a floating-message host the restore runs and shows nothing. This platform has no
// app store, so the store service answers with its failure text.
//
//   co_await restoreZelPurchases(scope, alive);

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Completes when the restore has reported.
toolkit::async::Task<> restoreZelPurchases(AccountRequestScope scope, CurrencyTest isCurrent);

}  // namespace korvel::app
