#pragma once

// AuthCalls: the backend calls of an e-mail account: sign in with e-mail and password,
// create an account, ask for a password-reset e-mail. Sign-out is MyAPI::logout.
//
//   AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
//   DataOrFailure<> r = co_await AuthCalls::signIn(attempt, email, password);
//   if (!r.isSuccess()) showError(*r.message()), recordReason(r.code().value_or(""));
//
// Sign-in and sign-up run inside the caller's authentication attempt: they send without an
// Authorization header, are dropped by the HTTP layer once the attempt is stale, and store
// their tokens only through the attempt's commit. Every call answers a DataOrFailure with
// no data and never throws. Failure codes (DataOrFailure::code):
//   "auth_superseded"             the attempt is no longer current (nothing was stored)
//   "session_persistence_failed"  the answer carried tokens that could not be stored
//   "rejected"                    the backend answered without an HTTP error, not a success
//   "email_taken"                 sign-up of a registered e-mail; the message is the key
//                                 "email_already_registered" itself, for the screen to translate
//   "http_<status>"               the backend answered with an error status
//   "net_<reason>"                the request failed without a status ("net_timedOut")
//   an error's type name          any other error
// A password-reset failure carries no code. Runs on the app's event loop.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/api/my_api.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AuthCalls {
 public:
  // The largest answer a sign-in, sign-up or reset call reads.
  static constexpr std::size_t kMaxResponseBytes = 64 * 1024;
  // The message of a sign-up whose e-mail is already registered (a key, not translated).
  static constexpr const char* kEmailAlreadyRegistered = "email_already_registered";

  // POST "/sign-in" {"email", "password"} with the attempt's options; on success the
  // tokens of the answer are committed for the attempt.
  static toolkit::async::Future<DataOrFailure<>> signIn(AuthenticationAttempt attempt, std::string email,
                                                        std::string password);

  // POST "/signup" with signUpBody's body and the attempt's options; tokens as for signIn.
  static toolkit::async::Future<DataOrFailure<>> signUp(AuthenticationAttempt attempt, std::string confirmation,
                                                        std::string email, std::string language,
                                                        std::string password);
  // {"username": email, "new_password": password, "confirm_password": confirmation,
  //  "language": "ru_ru" / "en_us" / "zh_cn" for the language codes "ru", "en", "zh" and
  //  "en_us" for any other, "platform": "windows"} plus "install_attribution" while an
  // attribution waits to be reported.
  static toolkit::async::Future<json::Json> signUpBody(std::string confirmation, std::string email,
                                                       std::string language, std::string password);
  // The wire language of a sign-up for an app language code.
  static std::string signUpLanguage(std::string_view languageCode);
  // An answer body whose "message" is a text containing "already registered" in any case.
  static bool isEmailTakenResponse(const json::Json& body);

  // POST "/password-reset/request" {"email"} with the client's default options; nothing is
  // stored. Failures: the answer's "message", else the status's text.
  static toolkit::async::Future<DataOrFailure<>> requestPasswordReset(std::string email);
};

}  // namespace korvel::app
