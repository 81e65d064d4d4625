// MyAPI::googleDesktopAuth: the exchange of the browser sign-in's authorization code and
// PKCE verifier for the service's own tokens, committed through the caller's attempt.

#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/auth/auth_failures.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// A token answer is a few kilobytes; nothing larger is read.
constexpr std::size_t kMaxExchangeAnswerBytes = 64 * 1024;

// The parameters are taken by value because the coroutine keeps them across its suspensions, when
// the caller's strings may be gone. The attempt is checked before sending and again after the
// answer, and it is also passed on to the storing step.
Task<DataOrFailure<>> googleDesktopAuthTask(AuthenticationAttempt attempt, std::string code,
                                            std::string codeVerifier, std::string redirectUri) {
  // An attempt already replaced ends here, before the authorization code is sent anywhere.
  if (!attempt.isCurrent()) co_return AuthFailures::superseded();
  json::Json body{{"code", std::move(code)},
                  {"redirect_uri", std::move(redirectUri)},
                  {"code_verifier", std::move(codeVerifier)},
                  {"language", MyAPI::languageCode()}};
  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    http::Options options = MyAPI::_authenticationOptions(attempt);
    options.maxResponseBytes = kMaxExchangeAnswerBytes;
    Future<http::Response> sent =
        MyAPI::_http().post(ApiEndpoint::current() + "/oauth/google/desktop", std::move(body), options);
    response = co_await sent;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // The attempt's own explanation of the error goes first; only when it has none is the error
    // translated in the general way.
    if (auto owned = AuthFailures::ownedError(attempt, error)) co_return *owned;
    co_return AuthFailures::fromError(error);
  }
  // Another attempt may have begun during the request, and the tokens of this one must then not be
  // stored.
  if (!attempt.isCurrent()) co_return AuthFailures::superseded();
  if (AuthFailures::successToken(*response)) {
    bool stored = false;
    try {
      Future<bool> storing = AuthFailures::storeTokens(*response, attempt);
      stored = co_await storing;
    } catch (...) {
      std::exception_ptr failure = std::current_exception();
      if (auto owned = AuthFailures::ownedError(attempt, failure)) co_return *owned;
      co_return AuthFailures::commitFailure(attempt);
    }
    // Storing can fail in two ways, by answering false or by throwing. Both end as a commit
    // failure, except that a thrown error the attempt accounts for is reported as that.
    if (stored) co_return DataOrFailure<>();
    co_return AuthFailures::commitFailure(attempt);
  }
  // An answer without a usable token counts as a rejection, with the server's message if it has
  // one and a translated general text otherwise.
  co_return DataOrFailure<>::expected(api_reply::message(response->data).value_or(MyAPI::tr("unexpected_error")),
                                      "rejected");
}

}  // namespace

Future<DataOrFailure<>> MyAPI::googleDesktopAuth(AuthenticationAttempt attempt, std::string code,
                                                 std::string codeVerifier, std::string redirectUri) {
  return googleDesktopAuthTask(std::move(attempt), std::move(code), std::move(codeVerifier), std::move(redirectUri))
      .future();
}

}  // namespace korvel::app
