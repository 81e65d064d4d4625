#pragma once

// getTransactionHistory: the account's payments, GET "/transactions/history" with the bearer
// of the moment (not bound to an account scope) and the client's time-outs.
//
//   DataOrFailure<std::vector<Transaction>> history = co_await getTransactionHistory();
//
// HTTP 200 with "status" "success": every item of "data", in order. Another 2xx answer: the
// body's "message", else the translated "unexpected_error". A 401 is answered by one token
// refresh and one more try (a failed refresh gives its text); any other status, a 401 on the
// second try included, the status's text. No answer: the client's user text. An item that
// is not an object or a field that is neither text nor absent: the failure of the whole call,
// with the reader's text.

#include <vector>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/transactions/transaction.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<std::vector<Transaction>>> getTransactionHistory();

}  // namespace korvel::app
