#pragma once

// The account's recurring subscriptions: list them, ask for a rebind link, resume, cancel
// with a reason, reopen a subscription's checkout and change its quantity. Every call is the
// account's request (one token refresh and one repeat after a 401) bound to the scope and
// the caller's test; a call whose account changed or whose test answered false meanwhile
// answers the account-changed result (the translated "promo_account_changed", code
// "account_superseded") and uses nothing of the reply. A reply counts only with HTTP 200.
// None of them throws.
//
//   std::vector<RecurringSubscription> all = co_await getRecurringSubscriptions({.accountScope = scope, .isCurrent = mine});
//   DataOrFailure<std::string> link = co_await resubscribeRecurringSubscription({.id = 7, .accountScope = scope, .isCurrent = mine});
//
//   GET  /subscriptions/recurring?include=store      {"subscriptions": [...]} under "data"
//   POST /subscriptions/recurring/<id>/resubscribe   body {}; "redirect_url"
//   POST /subscriptions/recurring/<id>/resume        no body; "status" ("resumed"), "approve_url"
//   POST /subscriptions/recurring/<id>/cancel        the cancel-reason body or none; the subscription
//   POST /subscriptions/recurring/<id>/checkout      no body; "payment_url"
//   POST /subscriptions/recurring/<id>/quantity      {"quantity": n}; "status" (""), "approve_url"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The answer of a resume or a quantity change. "pending_approval" with an approveUrl asks
// the user to approve the change at the gateway.
struct RecurringQuantityResult {
  std::string status;
  std::optional<std::string> approveUrl;
  // The text to show; none on success.
  std::optional<std::string> error;

  bool isSuccess() const { return !error.has_value(); }
};

struct RecurringCallArgs {
  std::int64_t id = 0;
  // None: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct GetRecurringSubscriptionsArgs {
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct CancelRecurringSubscriptionArgs {
  std::int64_t id = 0;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
  // Sent through the cancel-reason body (trimmed; the comment cut to its byte limit).
  std::optional<std::string> reason;
  std::optional<std::string> comment;
};

struct SetRecurringQuantityArgs {
  std::int64_t id = 0;
  int quantity = 1;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// Every object of the list; empty when the list cannot be read or the call was superseded.
toolkit::async::Task<std::vector<RecurringSubscription>> getRecurringSubscriptions(GetRecurringSubscriptionsArgs args = {});
// The same list, or why it could not be read (the call's failure, or the account-changed
// result), for a page that must tell an empty list from a failed read.
toolkit::async::Task<DataOrFailure<std::vector<RecurringSubscription>>> readRecurringSubscriptions(
    GetRecurringSubscriptionsArgs args = {});

// The gateway's rebind link (not empty), or the failure ("unexpected_error" translated when
// the backend gives no message of its own).
toolkit::async::Task<DataOrFailure<std::string>> resubscribeRecurringSubscription(RecurringCallArgs args);

toolkit::async::Task<RecurringQuantityResult> resumeRecurringSubscription(RecurringCallArgs args);

toolkit::async::Task<DataOrFailure<RecurringSubscription>> cancelRecurringSubscription(CancelRecurringSubscriptionArgs args);

// The payment link of the subscription's checkout (not empty), or the failure (a shared-VPN
// refusal through its one table).
toolkit::async::Task<DataOrFailure<std::string>> reopenRecurringCheckout(RecurringCallArgs args);

toolkit::async::Task<RecurringQuantityResult> setRecurringQuantity(SetRecurringQuantityArgs args);

}  // namespace korvel::app
