#pragma once

// MyApiAccountClient: the API client as the account request and the account scopes see
// it — the live session state (revision, generation, access token and its owner) and the
// account request's needs (account options, sending through the client's steps, the token
// refresh, the diagnostics' record). The token refresh and its "already rotated" test are
// reached through hooks that the token refresh fills in; unset, a refresh fails.
//
//   AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
//   http::Response r = co_await _callerAccountRequest(&MyApiAccountClient::instance(), scope, request);

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/account_session_state.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/call_results/draxo_owned_authorization.h"

namespace korvel::app {

class MyApiAccountClient final : public AccountSessionState, public AccountRequestClient {
 public:
  static MyApiAccountClient& instance();

  // Filled by the token refresh.
  std::function<toolkit::async::Future<DataOrFailure<>>(CurrencyTest)> refreshHook;
  std::function<std::optional<DataOrFailure<>>(const std::optional<std::string>&)> alreadyRotatedHook;

  int accountRevision() const override;
  int authenticationGeneration() const override;
  std::optional<std::string> accessToken() const override;
  std::string accessTokenOwner(const std::optional<std::string>& token) const override;

  toolkit::http::RequestOptionsPtr accountOptions(const AccountRequestScope& scope, const CurrencyTest& isCurrent,
                                                  const toolkit::http::Headers& headers, toolkit::http::Extras extra,
                                                  time::Duration receiveTimeout) override;
  toolkit::async::Future<toolkit::http::Response> send(toolkit::http::RequestOptionsPtr options) override;
  std::optional<DataOrFailure<>> alreadyRotatedSince(const std::optional<std::string>& authorization) override;
  toolkit::async::Future<DataOrFailure<>> refreshToken(CurrencyTest isCurrent) override;
  void requestFinished(const toolkit::http::RequestOptionsPtr& options,
                       const std::optional<toolkit::http::Response>& response,
                       const std::exception_ptr& failure) override;
};

// The options of an account request: throws AccountRequestSuperseded when the scope or the
// given test fails, a state error when the authorization is stale or of another scope.
struct AccountOptionsArgs {
  DraxoOwnedAuthorizationPtr authorization;
  toolkit::http::Extras extra;
  toolkit::http::Headers headers;
  CurrencyTest isCurrent;
  std::optional<time::Duration> receiveTimeout;
  std::optional<time::Duration> sendTimeout;
};
toolkit::http::RequestOptionsPtr _accountOptions(const AccountRequestScope& scope, AccountOptionsArgs args = {});
// _accountOptions with "X-Free-VPN-Capabilities": "1".
toolkit::http::RequestOptionsPtr _freeAwareAccountOptions(const AccountRequestScope& scope, CurrencyTest isCurrent);

}  // namespace korvel::app
