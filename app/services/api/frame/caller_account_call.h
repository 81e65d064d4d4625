#pragma once

// The caller account request of the service calls: the call's address below the API base,
// sent for the account scope (the caller's or one captured now) through
// _callerAccountRequest, with one token refresh and one repeat after a 401, and every way
// it can end mapped to the call's result. It never throws.
//
//   DataOrFailure<json::Json> data = co_await callerAccountCall({
//       .name = "entry cities", .path = *servicePath(id, "/entry-cities"),
//       .envelope = {.expect = EnvelopeData::list}, .isCurrent = args.isCurrent});
//
// Superseded (the scope or the caller's test failed before or after a wait): a recorded
// failure with the untranslated text "account_superseded" and that code. A failed refresh:
// the refresh's text, or the translated "unauthorized_please_try_again". An HTTP error: the
// body's "message", else the status's text (_getErrorMessage; 0 without an answer gives
// "no_connection_to_korvelvpn"), with the body's "error_code" as code where the call reads
// codes. Any other error: its text. Failures are logged redacted under the call's name.

#include <any>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/api/frame/service_envelope.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

// The bound of a service call's answer unless the call names its own.
inline constexpr std::size_t kServiceReplyBytes = 512 * 1024;

// A call's own failure for an error of its send (see ServiceCall::mapError).
struct CallFailure {
  std::string message;
  std::optional<std::string> code;
  std::any details;
};

struct ServiceCall {
  // The call's name in log lines ("entry cities").
  std::string name;
  // Below the API base ("/services/42/entry-cities"); build ids in with idPathSegment.
  std::string path;
  std::string method = "GET";
  toolkit::http::RequestBody data;
  toolkit::http::Headers headers;
  std::vector<std::pair<std::string, std::string>> queryParameters;
  // Zero: the client's 30 s.
  time::Duration receiveTimeout{};
  // The bearer and public forms' send time-out; zero: the client's 30 s.
  time::Duration sendTimeout{};
  // The bearer and public forms: the client may repeat the request on another base after a
  // network failure even when it is not a GET ("korvel_idempotent_retry").
  bool idempotentRetry = false;
  std::size_t maxResponseBytes = kServiceReplyBytes;
  // What success looks like and where failure codes come from.
  EnvelopeRules envelope;
  // Every status is an answer (callerAccountSend hands it back for the call to read).
  bool acceptHttpStatus = false;
  // The bearer and public forms: statuses besides 2xx that come back as answers rather than
  // as HTTP errors (a 404 that the call reads as "nothing here").
  std::vector<int> answerStatuses;
  bool retryAuth = true;
  // The caller's scope; none: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
  // The call's own reading of an error of its send (an HTTP error with or without an answer,
  // or any other error of the client) where its texts differ from the form's: the failure's
  // text, code and details, recorded with the error as cause. None, or unset: the form's
  // mapping. Never asked for a superseded call or a failed token refresh.
  std::function<std::optional<CallFailure>(const std::exception_ptr& error)> mapError;
};

// The answer of the request (of any status when acceptHttpStatus, else 2xx), or its failure.
toolkit::async::Task<DataOrFailure<toolkit::http::Response>> callerAccountSend(ServiceCall call);

// The envelope's "data" of a success, or the failure.
toolkit::async::Task<DataOrFailure<json::Json>> callerAccountCall(ServiceCall call);

namespace detail {
// The failure of a call's own mapError for the error, recorded; none when it has none.
std::optional<DataOrFailure<toolkit::http::Response>> ownFailure(const ServiceCall& call, const std::exception_ptr& error);
// The envelope's "data" of what a form's send gave, or its failure (logged under `name`).
toolkit::async::Task<DataOrFailure<json::Json>> envelopeOf(toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending,
                                                           std::string name, EnvelopeRules rules);
}  // namespace detail

// The superseded failure of the caller account calls.
template <class T = void>
DataOrFailure<T> accountSuperseded(std::exception_ptr cause = nullptr) {
  return DataOrFailure<T>::failure("account_superseded", std::move(cause), "account_superseded");
}

}  // namespace korvel::app
