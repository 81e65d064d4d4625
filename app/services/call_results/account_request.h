#pragma once

// The account request: the common path of calls made for the signed-in account. It is tied
// to a scope; after every wait it tests that scope (and the caller's own test) again and
// ends with AccountRequestSuperseded when the account moved on. A 401 on the first attempt
// gets one token refresh (or none when another request already rotated the token) and one
// retry with the new bearer token; a second 401 is final. That refresh (_refreshForReplay)
// is the one every caller that replays a request after a 401 uses.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/call_results/account_request_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The request mark that lets the client's steps hold back the diagnostic record of a 401
// for the authorization retry.
inline constexpr const char* kAuthRetryableMark = "korvel_auth_retryable";

struct AccountCallerRequest {
  std::string path;  // an absolute URL
  bool acceptHttpStatus = false;  // every status is an answer, none a failure
  toolkit::http::RequestBody data;
  toolkit::http::Headers headers;
  CurrencyTest isCurrent;  // a further test of the caller's; empty: none
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> queryParameters;
  time::Duration receiveTimeout{};
  bool retryAuth = true;
  // The bound of the answer's body; none: the client's.
  std::optional<std::size_t> maxResponseBytes;
};

namespace detail {

// The token refresh of an authorization retry failed: the first attempt's failure and the
// refresh's text (none when it gave none). Callers turn it into a failure result whose
// text is the message, or "unauthorized_please_try_again" without one.
class AccountRefreshFailed : public toolkit::async::AppException {
 public:
  AccountRefreshFailed(std::exception_ptr error, std::optional<std::string> message)
      : AppException("AccountRefreshFailed", message.value_or("")),
        _error(std::move(error)),
        _refreshMessage(std::move(message)) {}

  const std::exception_ptr& error() const { return _error; }
  const std::optional<std::string>& refreshMessage() const { return _refreshMessage; }

 private:
  std::exception_ptr _error;
  std::optional<std::string> _refreshMessage;
};

}  // namespace detail

// What the refresh before a replay ended with: the result, and whether the refresh got no
// usable answer (so that another try may still work).
struct ReplayRefresh {
  DataOrFailure<> result;
  bool unanswered = false;
};

struct ReplayRefreshPlan {
  // The Authorization header the refused request carried: when another request rotated that
  // token meanwhile, the rotation serves without a refresh of its own.
  std::optional<std::string> authorization;
  // The caller's test, handed to the refresh.
  CurrencyTest isCurrent;
  // Throws when the caller's request was superseded; run before and after every wait.
  // Unset: nothing is checked.
  std::function<void()> requireCurrent;
  // The pauses before another refresh while the refresh finds no answer; empty: one refresh.
  std::vector<time::Duration> pausesWhileUnanswered;
  // The refresh; unset: the client's, whose failures never count as unanswered.
  std::function<toolkit::async::Future<ReplayRefresh>(CurrencyTest)> refresh;
};

// The token refresh before the one replay of a request answered 401. The caller replays
// after a success and gives up (closing its held-back record) after a failure.
toolkit::async::Task<ReplayRefresh> _refreshForReplay(AccountRequestClient* client, ReplayRefreshPlan plan);

// Sends the request for the scope (see above). `client` is the API client, which outlives
// its requests. Throws AccountRequestSuperseded, the HTTP client's failure, or
// detail::AccountRefreshFailed.
toolkit::async::Task<toolkit::http::Response> _callerAccountRequest(AccountRequestClient* client,
                                                                   AccountRequestScope scope,
                                                                   AccountCallerRequest request);

// Closes the diagnostic record held back for an authorization retry: with the options of
// the failure, else of the answer, when the request's account guard still holds.
void _finishDeferredAuthError(AccountRequestClient& client, const std::exception_ptr& failure,
                              const std::optional<toolkit::http::Response>& response = std::nullopt);

}  // namespace korvel::app
