/*
 * Turns the ways a sign-in can fail into a code and a text, and commits the tokens of an answer
 * that succeeded. Error handling takes two steps: ownedError first claims stale attempts and
 * session store errors, then fromError, or the caller's own mapping, deals with the rest. A stale
 * attempt is reported as such even when another error was caught. The same token test serves the
 * callers' check of an answer and the commit, so both agree on what a success is.
 */
#include "app/services/auth/auth_failures.h"

#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/quality/diagnostics/network_failure_reason.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr std::string_view kStoreErrorPrefix = "session_store_";

// The session store's own failure text ("session_store_rollback_unconfirmed"), or none.
std::optional<std::string> storeErrorText(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    // Rethrowing gives access to the type of the held exception; the catch-all below swallows
    // other types, so they simply give none.
    std::rethrow_exception(error);
  } catch (const toolkit::async::StateError& e) {
    // A StateError with any other text falls through to none and is mapped as an ordinary error.
    if (e.message().starts_with(kStoreErrorPrefix)) return e.message();
  } catch (...) {
  }
  return std::nullopt;
}

Task<bool> storeTokensTask(http::Response response, AuthenticationAttempt attempt) {
  std::optional<std::string> access = AuthFailures::successToken(response);
  if (!access) co_return false;
  // The refresh token is optional: when the answer has none, the empty value is passed on and the
  // commit is still tried.
  std::optional<std::string> refresh = MyAPI::_refreshTokenOf(response);
  Future<bool> adopting = MyAPI::_adoptTokens(std::move(*access), std::move(refresh), std::move(attempt));
  const bool adopted = co_await adopting;
  co_return adopted;
}

}  // namespace

DataOrFailure<> AuthFailures::superseded() {
  return DataOrFailure<>::expected(MyAPI::tr("session_expired_sign_in_again"), std::string(kSuperseded));
}

DataOrFailure<> AuthFailures::commitFailure(const AuthenticationAttempt& attempt) {
  // The store reports only false, so the attempt itself tells whether it went stale during the
  // commit or the tokens could not be kept.
  if (!attempt.isCurrent()) return superseded();
  // The cause is null because no exception was thrown on this path.
  return DataOrFailure<>::failure(MyAPI::tr("unexpected_error"), nullptr, std::string(kPersistenceFailed));
}

std::optional<DataOrFailure<>> AuthFailures::ownedError(const AuthenticationAttempt& attempt,
                                                        const std::exception_ptr& error) {
  if (!attempt.isCurrent()) return superseded();
  if (std::optional<std::string> store = storeErrorText(error)) {
    return DataOrFailure<>::failure(MyAPI::tr("unexpected_error"), error, std::move(*store));
  }
  return std::nullopt;
}

std::string AuthFailures::code(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  // An error that is not HTTP has no status to ask for, so it is settled first; after that a 503
  // gives "http_503" and a connect timeout "net_timedOut".
  if (!failure) return toolkit::async::typeNameOf(error);
  if (std::optional<int> status = failure->statusCode()) return "http_" + std::to_string(*status);
  return "net_" + std::string(networkFailureReasonName(describeUnreachableFailure(*failure)));
}

std::string AuthFailures::message(const http::HttpException& error) {
  if (std::optional<int> status = error.statusCode()) return MyAPI::_getErrorMessage(*status, true);
  const NetworkFailureReason reason = describeUnreachableFailure(error);
  const http::TransportError& transport = error.transportError();
  // The dash marks a failure without transport details, whose cause is not read.
  const std::string inner = transport.present() ? std::string(http::failureCauseName(transport.cause)) : "-";
  log::debug("AUTH", "sign-in unreachable: reason=" + std::string(networkFailureReasonName(reason)) +
                         " kind=" + std::string(http::failureKindName(error.kind())) + " inner=" + inner +
                         " message=" + redactedForLog(error.message()));
  return MyAPI::tr(networkFailureReasonKey(reason));
}

DataOrFailure<> AuthFailures::fromError(const std::exception_ptr& error) {
  if (const http::HttpException* failure = http::asHttpException(error)) {
    return DataOrFailure<>::failure(message(*failure), error, code(error));
  }
  std::string text = toolkit::async::messageOf(error);
  if (text.empty()) text = toolkit::async::describe(error);
  return DataOrFailure<>::failure(std::move(text), error, code(error));
}

Future<bool> AuthFailures::storeTokens(http::Response response, AuthenticationAttempt attempt) {
  return storeTokensTask(std::move(response), std::move(attempt)).future();
}

std::optional<std::string> AuthFailures::successToken(const http::Response& response) {
  // Each test guards the next: a success whose "token" is the number 5 passes as far as
  // is_string() and ends there with none.
  if (response.statusCode != 200) return std::nullopt;
  const json::Json& body = response.data;
  if (!body.is_object()) return std::nullopt;
  auto status = body.find("status");
  if (status == body.end() || *status != "success") return std::nullopt;
  const json::Json* data = api_reply::dataObject(body);
  if (!data) return std::nullopt;
  auto token = data->find("token");
  if (token == data->end() || !token->is_string()) return std::nullopt;
  return token->get<std::string>();
}

}  // namespace korvel::app
