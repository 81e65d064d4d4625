/*
 * Runs the e-mail sign-in, sign-up and password-reset requests as coroutines and turns each
 * outcome into a DataOrFailure. Sign-in and sign-up share one coroutine that sends the request and
 * commits the tokens; each then maps a remaining error in its own way. The attempt is checked
 * again after the awaits that can outlast it, because a newer attempt, a sign-out or leaving the
 * screen can make it stale while a coroutine is suspended. A password reset belongs to no attempt
 * and stores no tokens.
 */
#include "app/services/auth/auth_calls.h"

#include <exception>
#include <utility>

#include "app/services/analytics/install_attribution.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/auth/auth_failures.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The attempt's options, bounded to what a sign-in answer may be.
http::Options attemptOptions(const AuthenticationAttempt& attempt) {
  http::Options options = MyAPI::_authenticationOptions(attempt);
  options.maxResponseBytes = AuthCalls::kMaxResponseBytes;
  return options;
}

// The backend answered without an HTTP error but not as a success.
DataOrFailure<> rejected(const http::Response& response) {
  // The backend's own message is preferred; a body without one falls back to the translated
  // general text.
  return DataOrFailure<>::expected(api_reply::message(response.data).value_or(MyAPI::tr("unexpected_error")),
                                   std::string("rejected"));
}

// The object test comes before the lookup, so a body that is a list or bare text gives false
// without being searched for a key.
bool isSuccessEnvelope(const http::Response& response) {
  const json::Json& body = response.data;
  return response.statusCode == 200 && body.is_object() && body.value("status", json::Json()) == "success";
}

// Sends an attempt-bound request and commits its tokens: the part sign-in and sign-up share
// up to the error mapping, which differs.
struct AttemptAnswer {
  // sendAndCommit fills one of the two fields, and its callers look at this one first, so they
  // read the error just when there is no result.
  std::optional<DataOrFailure<>> result;  // the call's end, when it ended without an error
  std::exception_ptr error;               // the error of the send, for the call to map
};

// The parameters are taken by value so that the coroutine owns them while it is suspended.
Task<AttemptAnswer> sendAndCommit(AuthenticationAttempt attempt, std::string path, json::Json body) {
  AttemptAnswer answer;
  // The try covers the token store as well as the send, so a session store error also reaches the
  // caller, where ownedError picks it out.
  try {
    Future<http::Response> sent = MyAPI::_http().post(ApiEndpoint::current() + path, std::move(body),
                                                       attemptOptions(attempt));
    http::Response response = co_await sent;
    // This check comes before the body is read: a late success and a late refusal both become
    // "auth_superseded", and no token is passed on.
    if (!attempt.isCurrent()) {
      answer.result = AuthFailures::superseded();
      co_return answer;
    }
    // With a token known to be present, a false from storeTokens below means that the commit did
    // not happen, not that the answer was malformed.
    if (!AuthFailures::successToken(response)) {
      answer.result = rejected(response);
      co_return answer;
    }
    Future<bool> storing = AuthFailures::storeTokens(std::move(response), attempt);
    const bool stored = co_await storing;
    answer.result = stored ? DataOrFailure<>() : AuthFailures::commitFailure(attempt);
  } catch (...) {
    answer.error = std::current_exception();
  }
  co_return answer;
}

Task<DataOrFailure<>> signInTask(AuthenticationAttempt attempt, std::string email, std::string password) {
  if (!attempt.isCurrent()) co_return AuthFailures::superseded();
  json::Json body{{"email", std::move(email)}, {"password", std::move(password)}};
  Task<AttemptAnswer> sending = sendAndCommit(attempt, "/sign-in", std::move(body));
  AttemptAnswer answer = co_await sending;
  if (answer.result) co_return *answer.result;
  // This goes before the logging and mapping, because a stale attempt or a store error is not a
  // failure of the backend call.
  if (auto owned = AuthFailures::ownedError(attempt, answer.error)) co_return *owned;
  logCallFailure("sign-in", toolkit::async::describe(answer.error));
  co_return AuthFailures::fromError(answer.error);
}

Task<DataOrFailure<>> signUpTask(AuthenticationAttempt attempt, std::string confirmation, std::string email,
                                 std::string language, std::string password) {
  if (!attempt.isCurrent()) co_return AuthFailures::superseded();
  Future<json::Json> building = AuthCalls::signUpBody(std::move(confirmation), std::move(email),
                                                      std::move(language), std::move(password));
  json::Json body = co_await building;
  // Building the body awaits the install attribution, and the attempt may have gone stale
  // meanwhile; without this second check the request would still be handed to the client.
  if (!attempt.isCurrent()) co_return AuthFailures::superseded();
  Task<AttemptAnswer> sending = sendAndCommit(attempt, "/signup", std::move(body));
  AttemptAnswer answer = co_await sending;
  if (answer.result) co_return *answer.result;
  const std::exception_ptr error = answer.error;
  if (auto owned = AuthFailures::ownedError(attempt, error)) co_return *owned;
  logCallFailure("sign-up", toolkit::async::describe(error));
  // Sign-up does not use fromError for HTTP errors, since that would give a 401 the wrong-password
  // text; here a 401 keeps the ordinary status text.
  const http::HttpException* failure = http::asHttpException(error);
  if (!failure) co_return AuthFailures::fromError(error);
  const std::optional<int> status = failure->statusCode();
  if (!status) co_return DataOrFailure<>::failure(MyAPI::formatErrorForUser(*failure), error, AuthFailures::code(error));
  // Both the status and the text must match: a 400 saying "Email Already Registered" becomes
  // "email_taken", while a 400 saying "short" goes on to "http_400".
  if (*status == 400 && failure->response() && AuthCalls::isEmailTakenResponse(failure->response()->data)) {
    co_return DataOrFailure<>::expected(AuthCalls::kEmailAlreadyRegistered, std::string("email_taken"));
  }
  co_return DataOrFailure<>::failure(MyAPI::_getErrorMessage(*status), error, AuthFailures::code(error));
}

// All four parameters are strings, so a swapped order still compiles: the confirmation comes first
// and the password last.
Task<json::Json> signUpBodyTask(std::string confirmation, std::string email, std::string language,
                                std::string password) {
  json::Json body{{"username", std::move(email)},
                  {"new_password", std::move(password)},
                  {"confirm_password", std::move(confirmation)},
                  {"language", AuthCalls::signUpLanguage(language)},
                  {"platform", std::string(MyAPI::kPlatform)}};
  std::optional<json::Json> attribution;
  // The attribution is an optional extra: when reading it fails, the field is left out and the
  // sign-up goes ahead.
  try {
    Task<std::optional<json::Json>> reading = InstallAttribution::signupPayload();
    attribution = co_await reading;
  } catch (...) {
    attribution.reset();
  }
  if (attribution) body["install_attribution"] = std::move(*attribution);
  co_return body;
}

// The text of a refused reset: the body's "message", else the status's own text.
std::string resetRefusalText(const http::HttpException& failure) {
  if (failure.response()) {
    if (auto message = api_reply::message(failure.response()->data)) return *message;
  }
  return MyAPI::formatErrorForUser(failure);
}

Task<DataOrFailure<>> requestPasswordResetTask(std::string email) {
  std::exception_ptr error;
  try {
    // These are the client's general options, not an attempt's, so a newer sign-in attempt does
    // not make a reset stale.
    http::Options options = MyAPI::_options();
    options.maxResponseBytes = AuthCalls::kMaxResponseBytes;
    Future<http::Response> sent = MyAPI::_http().post(ApiEndpoint::current() + "/password-reset/request",
                                                       json::Json{{"email", std::move(email)}}, options);
    http::Response response = co_await sent;
    if (isSuccessEnvelope(response)) co_return DataOrFailure<>();
    co_return DataOrFailure<>::expected(api_reply::message(response.data).value_or(MyAPI::tr("unexpected_error")));
  } catch (...) {
    error = std::current_exception();
  }
  logCallFailure("password reset", toolkit::async::describe(error));
  const http::HttpException* failure = http::asHttpException(error);
  if (!failure) {
    // An error with an empty text is shown by its description, so the user does not get a blank
    // message.
    std::string text = toolkit::async::messageOf(error);
    co_return DataOrFailure<>::failure(text.empty() ? toolkit::async::describe(error) : std::move(text), error);
  }
  const std::optional<int> status = failure->statusCode();
  // Just these two statuses may show the backend's own message; a 502 with a "message" still gets
  // the text of its status.
  if (status && (*status == 400 || *status == 500)) co_return DataOrFailure<>::failure(resetRefusalText(*failure), error);
  co_return DataOrFailure<>::failure(MyAPI::formatErrorForUser(*failure), error);
}

}  // namespace

Future<DataOrFailure<>> AuthCalls::signIn(AuthenticationAttempt attempt, std::string email, std::string password) {
  return signInTask(std::move(attempt), std::move(email), std::move(password)).future();
}

Future<DataOrFailure<>> AuthCalls::signUp(AuthenticationAttempt attempt, std::string confirmation, std::string email,
                                          std::string language, std::string password) {
  return signUpTask(std::move(attempt), std::move(confirmation), std::move(email), std::move(language),
                    std::move(password))
      .future();
}

Future<json::Json> AuthCalls::signUpBody(std::string confirmation, std::string email, std::string language,
                                         std::string password) {
  return signUpBodyTask(std::move(confirmation), std::move(email), std::move(language), std::move(password)).future();
}

// Matching is exact and minds the case: "zh" gives "zh_cn", but "ZH" falls through to "en_us".
std::string AuthCalls::signUpLanguage(std::string_view languageCode) {
  if (languageCode == "ru") return "ru_ru";
  if (languageCode == "zh") return "zh_cn";
  return "en_us";
}

bool AuthCalls::isEmailTakenResponse(const json::Json& body) {
  if (!body.is_object()) return false;
  auto message = body.find("message");
  if (message == body.end() || !message->is_string()) return false;
  // Lowering the text first makes "Email Already Registered" match as "email already registered";
  // the words must still stand together and in this order.
  return text::asciiLower(message->get<std::string>()).find("already registered") != std::string::npos;
}

Future<DataOrFailure<>> AuthCalls::requestPasswordReset(std::string email) {
  return requestPasswordResetTask(std::move(email)).future();
}

}  // namespace korvel::app
