/*
 * Reads the two things the deletion page needs first, the billing notice and the deletion
 * capability, each with one bearer call whose reply is capped in size. Both calls take the HTTP
 * status as part of the reply and hand it to one shared envelope check instead of relying on a
 * thrown error. They differ in what a bad reply means: billing falls back to an empty value, while
 * the capability gives a failure code the controller can show.
 */
#include "app/services/account_deletion/account_deletion_calls.h"

#include <utility>

#include "app/models/account_deletion/account_deletion_error.h"
#include "app/services/account_deletion/account_confirmation_request.h"
#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

// The pointer leads into the response, so the response must outlive it. Only status 200 counts: a
// 201 with the same body gives null, and so does a "data" that is an array or a string.
const json::Json* successDataOf(const http::Response& response) {
  const json::Json& body = response.data;
  if (response.statusCode != 200 || !body.is_object()) return nullptr;
  auto status = body.find("status");
  if (status == body.end() || *status != "success") return nullptr;
  auto data = body.find("data");
  return data != body.end() && data->is_object() ? &*data : nullptr;
}

}  // namespace

Task<AccountDeletionBilling> getAccountDeletionBilling() {
  Task<DataOrFailure<http::Response>> sending = bearerSend({.name = "deletion billing",
                                                             .path = "/account/deletion-billing",
                                                             .receiveTimeout = kDeletionBillingTimeout,
                                                             .maxResponseBytes = kDeletionReplyBytes,
                                                             .acceptHttpStatus = true});
  const DataOrFailure<http::Response> sent = co_await sending;
  // A failed call and a refused envelope end in the same empty value, so the caller cannot tell
  // them apart.
  if (!sent.isSuccess() || !sent.data()) co_return AccountDeletionBilling{};
  const json::Json* data = successDataOf(*sent.data());
  co_return data ? AccountDeletionBilling::fromJson(*data) : AccountDeletionBilling{};
}

Task<DataOrFailure<AccountDeletionConfirmation>> getDeletionConfirmation() {
  using Result = DataOrFailure<AccountDeletionConfirmation>;
  // Captured before the first wait, so that the comparison after it can notice an account change.
  const AccountDeletionSession session = accountDeletionSession();
  Task<DataOrFailure<http::Response>> sending = bearerSend({.name = "deletion capability",
                                                             .path = "/account/registration-provider",
                                                             .maxResponseBytes = kDeletionReplyBytes,
                                                             .acceptHttpStatus = true});
  const DataOrFailure<http::Response> sent = co_await sending;
  // Tested before the reply is looked at, so a changed session wins over any other failure and one
  // account's capability is never returned for another.
  if (!session.sameAs(accountDeletionSession())) co_return deletionFailure<AccountDeletionConfirmation>(deletion_error::accountIdentityChanged);
  if (!sent.isSuccess() || !sent.data()) {
    // No answer: a network failure or a failed token refresh.
    const http::HttpException* failure = http::asHttpException(sent.cause());
    const json::Json body = failure && failure->response() ? failure->response()->data : json::Json();
    const std::optional<int> status = failure ? failure->statusCode() : std::nullopt;
    co_return deletionFailure<AccountDeletionConfirmation>(accountConfirmationFailureCode(body, status));
  }
  const http::Response& response = *sent.data();
  const json::Json* data = successDataOf(response);
  // Also reached by a 200 whose envelope does not say "success"; the code is then derived from the
  // body together with status 200.
  if (!data) {
    const std::string code = accountConfirmationFailureCode(response.data, response.statusCode);
    logCallFailure("deletion capability", code);
    co_return deletionFailure<AccountDeletionConfirmation>(code);
  }
  std::optional<AccountDeletionConfirmation> capability = AccountDeletionConfirmation::fromJson(*data);
  if (!capability) {
    logCallFailure("deletion capability", "unusable capability");
    co_return deletionFailure<AccountDeletionConfirmation>(deletion_error::confirmationUnavailable);
  }
  co_return Result::data(std::move(*capability));
}

}  // namespace korvel::app
