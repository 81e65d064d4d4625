#pragma once

// getAccountInfo: fetches the signed-in account's profile and per-account switches from
// GET "<base>/account/info" through the account request and, on a successful reply that is
// still for the current account, hands the switches to their owners (tagged with the
// call's account revision) before returning the AccountInfo.
//
//   DataOrFailure<AccountInfo> info = co_await getAccountInfo();
//   DataOrFailure<AccountInfo> forCheckout = co_await getAccountInfo({.forCheckout = true});
//
// A call that stopped being current ends in "account_superseded" (before the reply or on
// an error) or the translated "session_expired_sign_in_again" (after a reply); such a reply
// changes no switch. Every failure is an unexpected one and keeps its error as the cause.

#include <optional>

#include "app/models/account_info.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetAccountInfoArgs {
  // Unset: captured from the API client when the call starts.
  std::optional<AccountRequestScope> accountScope;
  // Adds the store checkout context's headers.
  bool forCheckout = false;
  // A further test of the caller's; empty: none.
  CurrencyTest isCurrent;
  // Asks the server whether to offer the review prompt ("X-Review-Prompt": "1").
  bool reviewPrompt = false;
};

toolkit::async::Task<DataOrFailure<AccountInfo>> getAccountInfo(GetAccountInfoArgs args = {});

// Hands the switches of a reply for the account revision to their owners.
void applyAccountInfoSwitches(const AccountInfo& info, const json::Json& data, int accountRevision);

}  // namespace korvel::app
