#pragma once

// The failures every sign-in call shares: their codes and translated messages, and the
// commit of a sign-in answer's tokens for its authentication attempt.
//
//   if (!attempt.isCurrent()) co_return AuthFailures::superseded();
//   ...
//   } catch (...) {
//     std::exception_ptr error = std::current_exception();
//     if (auto owned = AuthFailures::ownedError(attempt, error)) co_return *owned;
//     co_return AuthFailures::fromError(error);
//   }
//
// Codes: "auth_superseded" ("session_expired_sign_in_again"), "session_persistence_failed"
// ("unexpected_error"), the session store's own "session_store_..." texts ("unexpected_error"),
// "http_<status>", "net_<reason>" (see NetworkFailureReason) and an error's type name.

#include <exception>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

class AuthFailures {
 public:
  static constexpr const char* kSuperseded = "auth_superseded";
  static constexpr const char* kPersistenceFailed = "session_persistence_failed";

  // "auth_superseded" with "session_expired_sign_in_again".
  static DataOrFailure<> superseded();
  // "session_persistence_failed", or "auth_superseded" once the attempt is stale.
  static DataOrFailure<> commitFailure(const AuthenticationAttempt& attempt);
  // What comes first in a sign-in call's error handling: a stale attempt is
  // "auth_superseded"; a session store error whose text begins "session_store_" is
  // "unexpected_error" with that text as code; anything else none.
  static std::optional<DataOrFailure<>> ownedError(const AuthenticationAttempt& attempt,
                                                   const std::exception_ptr& error);

  // "http_<status>" for an HTTP error with a status, "net_<reason>" for one without, else
  // the error's type name.
  static std::string code(const std::exception_ptr& error);
  // The text of an HTTP error: with a status the password-check form of the status text
  // (401: "invalid_email_or_password"); without one the key of its network failure reason
  // (one debug line names the reason, kind, inner error and message first).
  static std::string message(const toolkit::http::HttpException& error);
  // A sign-in's failure for an error that ownedError left alone: an HTTP error gives
  // message() and code(), any other error its own text and type name; the error is the cause.
  static DataOrFailure<> fromError(const std::exception_ptr& error);

  // The tokens of a successful sign-in answer ("data"."token" and the answer's refresh
  // token) committed for the attempt (MyAPI::_adoptTokens). False when nothing was committed.
  static toolkit::async::Future<bool> storeTokens(toolkit::http::Response response, AuthenticationAttempt attempt);
  // The access token of a successful sign-in answer: HTTP 200, "status" "success", "data" an
  // object holding "token" as text. None otherwise.
  static std::optional<std::string> successToken(const toolkit::http::Response& response);
};

}  // namespace korvel::app
