#pragma once

// The bearer request of the sharing calls (and of the referral, gift, device-link and
// login-approval calls that read answers the same way), MyAPI::_shareRequest:
//
//   1. The call is sent with "Authorization: Bearer <current token>" (read anew for every
//      attempt, so a repeat carries the refreshed token); no account scope, never dropped
//      as superseded.
//   2. A 2xx answer is data: the unwrapped body (_shareBody; null when there is none).
//   3. A 401 is refreshed once and the request repeated once; a failed refresh gives its
//      text. A 401 on the repeat is an ordinary refusal.
//   4. A refused status: the first of the call's status text for the status and the
//      unwrapped body, the unwrapped body's "message", the status's text (_getErrorMessage).
//   5. No answer at all: the client's network text (formatErrorForUser).
//   Failures are recorded and logged redacted under the call's name.
//
//   DataOrFailure<ShareClaimResult> claimed = co_await shareRequestAs<ShareClaimResult>(
//       {.name = "share claim", .path = "/shares/claim", .method = "POST", .data = body},
//       ShareClaimResult::fromJson, claimStatusMessage);

#include <functional>
#include <optional>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The body's "data" when the body is an object whose "data" is one; the body itself when it
// is an object without one; none for anything else.
std::optional<json::Json> _shareBody(const json::Json& body);

// _shareRequest with its unwrapped body read into T (`read` is given null when the answer
// had no body object).
template <class T>
toolkit::async::Task<DataOrFailure<T>> shareRequestAs(ServiceCall call, std::function<T(const json::Json&)> read,
                                                      ShareStatusText statusFailure = {}) {
  toolkit::async::Task<DataOrFailure<json::Json>> sending = MyAPI::_shareRequest(std::move(call), std::move(statusFailure));
  DataOrFailure<json::Json> body = co_await sending;
  if (!body.isSuccess()) co_return body.template failureAs<T>();
  co_return DataOrFailure<T>::data(read(*body.data()));
}

// _shareRequest for a call whose answer carries nothing the caller reads.
toolkit::async::Task<DataOrFailure<>> shareRequestDone(ServiceCall call, ShareStatusText statusFailure = {});

}  // namespace korvel::app
