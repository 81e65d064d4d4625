#pragma once

// Loading the recurring subscriptions page and polling until a payment arrives.
//
//   _load(page.self());                     // when the page opens (and on a store restore)
//   _reload(page.self());                   // pull to refresh, back from another page
//   _reload(page.self(), false);            // after an action: its own poll survives
//   co_await _pollUntilPaid(page.self(), id, actionCheck);
//
// A load reads web checkout access, the account's services and the shared slots at once,
// then the recurring subscriptions; only the newest load writes the page. Opened from a
// renewal page with web checkout allowed, a load that finds only subscriptions of the
// service that neither run, resume nor wait for payment closes the page with true.
//
// A poll reads the subscriptions every 5 s (kRecurringPollWait), at most 24 times
// (kRecurringPollReads), while the subscription stays "pending"; when it turns active the
// page says "recurring_paid_message". It ends silently when the page closes (its wait is
// cancelled with it), the account, the action generation or the caller moves on, or a newer
// poll of the same id starts.

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::recurring_page {

inline constexpr std::chrono::seconds kRecurringPollWait{5};
inline constexpr int kRecurringPollReads = 24;

toolkit::async::Task<void> _load(std::shared_ptr<RecurringSubscriptionPageState> page);

// Nothing unless the page is current. With replaceActions every running action and poll
// stops at its next check. Shows only the loading indicator while nothing is listed.
toolkit::async::Task<void> _reload(std::shared_ptr<RecurringSubscriptionPageState> page, bool replaceActions = true);

// A watch poll for each listed pending, authorised subscription that has none yet.
void _watchAuthorized(std::shared_ptr<RecurringSubscriptionPageState> page);

toolkit::async::Task<void> _pollUntilPaid(std::shared_ptr<RecurringSubscriptionPageState> page, std::int64_t id,
                                          CurrencyTest callerCurrent = {});

// Cancels every poll's wait (the page is closing): their timers go, the polls end.
void stopPollWaits(RecurringSubscriptionPageState& page);

}  // namespace korvel::app::recurring_page
