#include "app/services/api/my_api_account_client.h"

#include "app/services/api/my_api.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;

namespace {

// Two captures of the same scope: the same live state and the same captured values.
bool sameScope(const AccountRequestScope& a, const AccountRequestScope& b) {
  return &a.state() == &b.state() && a.expectedAccountRevision() == b.expectedAccountRevision() &&
         a.owner() == b.owner() && a.token() == b.token() &&
         a.authenticationGeneration() == b.authenticationGeneration();
}

}  // namespace

MyApiAccountClient& MyApiAccountClient::instance() {
  static MyApiAccountClient client;
  return client;
}

int MyApiAccountClient::accountRevision() const { return MyAPI::accountRevision().value(); }
int MyApiAccountClient::authenticationGeneration() const { return MyAPI::authenticationGeneration().value(); }
std::optional<std::string> MyApiAccountClient::accessToken() const { return MyAPI::accessToken; }
std::string MyApiAccountClient::accessTokenOwner(const std::optional<std::string>& token) const {
  return MyAPI::_accessTokenOwner(token);
}

http::RequestOptionsPtr MyApiAccountClient::accountOptions(const AccountRequestScope& scope,
                                                           const CurrencyTest& isCurrent, const http::Headers& headers,
                                                           http::Extras extra, time::Duration receiveTimeout) {
  AccountOptionsArgs args;
  args.headers = headers;
  args.extra = std::move(extra);
  args.isCurrent = isCurrent;
  if (receiveTimeout > time::Duration::zero()) args.receiveTimeout = receiveTimeout;
  return _accountOptions(scope, std::move(args));
}

Future<http::Response> MyApiAccountClient::send(http::RequestOptionsPtr options) {
  return MyAPI::_http().fetch(std::move(options));
}

std::optional<DataOrFailure<>> MyApiAccountClient::alreadyRotatedSince(const std::optional<std::string>& authorization) {
  return alreadyRotatedHook ? alreadyRotatedHook(authorization) : std::nullopt;
}

Future<DataOrFailure<>> MyApiAccountClient::refreshToken(CurrencyTest isCurrent) {
  if (refreshHook) return refreshHook(std::move(isCurrent));
  return toolkit::async::makeReadyFuture(DataOrFailure<>::failure(MyAPI::tr("unauthorized_please_try_again")));
}

void MyApiAccountClient::requestFinished(const http::RequestOptionsPtr& options,
                                         const std::optional<http::Response>& response,
                                         const std::exception_ptr& failure) {
  if (const auto& hook = MyAPI::hooks().requestFinished) hook(options, response, failure);
}

http::RequestOptionsPtr _accountOptions(const AccountRequestScope& scope, AccountOptionsArgs args) {
  scope.requireCurrent();
  if (args.isCurrent && !args.isCurrent()) throw AccountRequestSuperseded();
  if (args.authorization) {
    args.authorization->_requireCurrent();
    if (!sameScope(args.authorization->scope(), scope)) {
      throw toolkit::async::StateError("DRAXO original account scope changed");
    }
  }

  http::Options call;
  call.headers = MyAPI::_options().headers;
  call.headers.setAll(args.headers);
  call.headers.set("Authorization", args.authorization ? args.authorization->authorization()
                                                       : "Bearer " + MyAPI::accessToken.value_or(""));
  call.extra = std::move(args.extra);
  if (args.authorization) call.extra[kDraxoFixedAuthorizationMark] = args.authorization;
  CurrencyTest scopeTest = scope.currencyTest();
  CurrencyTest callerTest = std::move(args.isCurrent);
  call.extra[kAccountOwnerGuardMark] = CurrencyTest([scopeTest, callerTest] {
    return scopeTest() && (!callerTest || callerTest());
  });
  call.receiveTimeout = args.receiveTimeout;
  call.sendTimeout = args.sendTimeout;
  return http::composeRequest(MyAPI::_http().options(), "", {}, call, std::nullopt);
}

http::RequestOptionsPtr _freeAwareAccountOptions(const AccountRequestScope& scope, CurrencyTest isCurrent) {
  AccountOptionsArgs args;
  args.isCurrent = std::move(isCurrent);
  http::RequestOptionsPtr options = _accountOptions(scope, std::move(args));
  options->headers.set("X-Free-VPN-Capabilities", "1");
  return options;
}

}  // namespace korvel::app
