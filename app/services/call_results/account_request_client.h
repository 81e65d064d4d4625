#pragma once

// AccountRequestClient: what the account request needs of the API client — the options of
// an account request, sending through the client's steps, the token refresh and its
// "already rotated" test, and the diagnostics' request record. The API client implements
// it; tests hand in a scripted one.

#include <exception>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/extras.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

class AccountRequestClient {
 public:
  virtual ~AccountRequestClient() = default;

  // The options of an account request for the scope (base, identity and bearer headers,
  // the account guard as a mark); throws AccountRequestSuperseded when not current.
  virtual toolkit::http::RequestOptionsPtr accountOptions(const AccountRequestScope& scope, const CurrencyTest& isCurrent,
                                                          const toolkit::http::Headers& headers,
                                                          toolkit::http::Extras extra,
                                                          time::Duration receiveTimeout) = 0;
  // Sends through the HTTP client with all its steps.
  virtual toolkit::async::Future<toolkit::http::Response> send(toolkit::http::RequestOptionsPtr options) = 0;
  // Success when another refresh already rotated the token that this Authorization value
  // carried; none otherwise.
  virtual std::optional<DataOrFailure<>> alreadyRotatedSince(const std::optional<std::string>& authorization) = 0;
  // One token refresh (or joining the one in flight) under the caller's test.
  virtual toolkit::async::Future<DataOrFailure<>> refreshToken(CurrencyTest isCurrent) = 0;
  // The diagnostics' record of a finished request (held back for an authorization retry).
  virtual void requestFinished(const toolkit::http::RequestOptionsPtr& options,
                               const std::optional<toolkit::http::Response>& response,
                               const std::exception_ptr& failure) = 0;
};

}  // namespace korvel::app
