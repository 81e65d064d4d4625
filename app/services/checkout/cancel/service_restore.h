#pragma once

// restoreCanceledService: brings back a cancelled service of the account, POST
// "<base>/services/<id>/restore" with "Accept: application/json" as the account's request.
// Every HTTP status is an answer: 2xx is a success; any other gives the body's "message"
// when it is not blank, else the translated "unexpected_error". Signed out: the translated
// "session_expired_sign_in_again" without a request. A request that throws (no connection,
// the account changed) gives the user text of that error. It never throws.
//
//   DataOrFailure<> restored = co_await restoreCanceledService({.serviceId = "42", .accountScope = scope});

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct RestoreCanceledServiceArgs {
  std::string serviceId;
  // None: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<>> restoreCanceledService(RestoreCanceledServiceArgs args);

}  // namespace korvel::app
