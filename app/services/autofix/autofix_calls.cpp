/*
 * Starts an autofix for a service, reads its state, applies a choice and sends feedback, each as
 * an HTTP request tied to one account scope. Start, state and apply check their ids, build an
 * AutofixRequest and share autofixCall, which refreshes the session at most once and turns the
 * outcome into a record or a failure. Feedback runs its own short loop and reports nothing to its
 * caller. Both go through sendOnce, which returns exceptions as values, because a coroutine cannot
 * co_await inside a catch handler. The scope is checked again after a send, so an answer is not
 * used for an account that has since changed.
 */
#include "app/services/autofix/autofix_calls.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/text/number_text.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using toolkit::async::Task;

constexpr const char* kAccountChanged = "account_changed";
constexpr int kUnauthorized = 401;
constexpr int kConflict = 409;

// Held as a plain value that sendOnce copies, so a second send carries the same body, including
// its attempt_id.
struct AutofixRequest {
  std::string name;
  std::string method = "POST";
  std::string path;  // below the API base
  std::optional<json::Json> body;
  bool idempotentRetry = false;
};

// Test `error` first: when the answer arrives but the account has changed meanwhile, both fields
// are set and the response must not be used.
struct Sent {
  std::optional<http::Response> response;
  std::exception_ptr error;
};

// One send for the scope: current before, current after.
Task<Sent> sendOnce(AccountRequestScope scope, AutofixRequest request) {
  Sent sent;
  try {
    AccountOptionsArgs args;
    if (request.idempotentRetry) args.extra[kIdempotentRetryMark] = true;
    http::RequestOptionsPtr options = _accountOptions(scope, std::move(args));
    options->method = request.method;
    options->path = ApiEndpoint::current() + request.path;
    if (request.body) options->data = *request.body;
    options->maxResponseBytes = kAutofixReplyBytes;
    toolkit::async::Future<http::Response> answer = MyApiAccountClient::instance().send(std::move(options));
    sent.response = co_await answer;
    // Turns even a good answer into an error when the account changed during the wait.
    scope.requireCurrent();
  } catch (...) {
    sent.error = std::current_exception();
  }
  co_return sent;
}

const http::HttpException* httpError(const std::exception_ptr& error) { return http::asHttpException(error); }

// False for errors that are not HTTP errors and for those without a status, such as a lost
// connection.
bool isStatus(const std::exception_ptr& error, int status) {
  const http::HttpException* e = httpError(error);
  return e != nullptr && e->statusCode() == status;
}

// False means either that the refresh failed or that the account changed during it, so a caller
// that must tell these apart asks the scope again.
Task<bool> refreshed(AccountRequestScope scope) {
  toolkit::async::Future<DataOrFailure<>> refreshing = MyApiAccountClient::instance().refreshToken(scope.currencyTest());
  const DataOrFailure<> result = co_await refreshing;
  co_return result.isSuccess() && scope.isCurrent();
}

// Accepts a number or its text form and drops fractions: 12.9 gives 12, "30" gives 30, and
// 3000000000 gives none. The range is checked before the cast because converting a double that
// does not fit an int is undefined.
std::optional<int> retryDelay(const json::Json& body) {
  auto it = body.find("retry_after_sec");
  if (it == body.end()) return std::nullopt;
  if (it->is_number()) {
    const double seconds = it->get<double>();
    if (seconds >= INT_MIN && seconds <= INT_MAX) return static_cast<int>(seconds);
    return std::nullopt;
  }
  if (it->is_string()) {
    const std::optional<std::int64_t> parsed = text::integerText(it->get<std::string>());
    if (parsed && *parsed >= INT_MIN && *parsed <= INT_MAX) return static_cast<int>(*parsed);
  }
  return std::nullopt;
}

// Lets a code sent as a number be compared as text: 17 becomes "17". Null becomes empty, which
// counts as no code.
std::string textForm(const json::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// Start, state and apply: one frame, with the record's reader and, for the start, the
// running fix of a 409.
template <class R>
Task<DataOrFailure<R>> autofixCall(AccountRequestScope scope, AutofixRequest request, bool retryAuth,
                                   bool runningFixOnConflict) {
  using Result = DataOrFailure<R>;
  // Runs at most twice, since retryAuth is cleared before the repeat. With 401, a good refresh and
  // 401 again, the second 401 skips this branch and becomes the failure.
  while (true) {
    Task<Sent> sending = sendOnce(scope, request);
    Sent sent = co_await sending;
    if (!sent.error) {
      if (std::optional<R> record = R::fromJson(_autofixBody(sent.response->data))) co_return Result::data(*record);
      logCallFailure(request.name, "unreadable answer");
      co_return Result::failure(MyAPI::tr("unexpected_error"));
    }
    // Comes before the error is looked at, so a change of account is reported as such and not as
    // whatever error it caused.
    if (!scope.isCurrent()) co_return Result::expected(kAccountChanged);
    if (retryAuth && isStatus(sent.error, kUnauthorized)) {
      Task<bool> refreshing = refreshed(scope);
      if (co_await refreshing) {
        retryAuth = false;
        continue;
      }
      // The refresh may have failed because the account changed. If it did not, the original 401
      // is mapped below.
      if (!scope.isCurrent()) co_return Result::expected(kAccountChanged);
    }
    // A start that meets a fix already running succeeds with that fix's record. A 409 whose body
    // cannot be read as one falls through to the ordinary failure.
    if (runningFixOnConflict && isStatus(sent.error, kConflict)) {
      const json::Json& body = httpError(sent.error)->response()->data;
      if (std::optional<R> running = R::fromJson(_autofixBody(body))) co_return Result::data(*running);
    }
    Result failed = _autofixFailure<R>(sent.error);
    // value_or evaluates its argument even when there is a code, so the failure must carry a
    // message.
    logCallFailure(request.name, failed.code().value_or(*failed.message()));
    co_return failed;
  }
}

template <class R>
DataOrFailure<R> refusedId(const std::string& name) {
  return DataOrFailure<R>::expected(invalidIdMessage(name));
}

// "/services/{serviceId}/autofix/{fixId}" and the tail; none when an id is refused, with
// the id's name in `refused`.
std::optional<std::string> fixPath(const std::string& serviceId, const std::string& fixId, const char* tail,
                                   std::string& refused) {
  // The fix id is checked first, so when both ids are bad `refused` names "fix_id".
  std::optional<std::string> fix = idPathSegment(fixId);
  if (!fix) {
    refused = "fix_id";
    return std::nullopt;
  }
  std::optional<std::string> path = servicePath(serviceId, "/autofix/" + *fix + tail);
  if (!path) refused = "service_id";
  return path;
}

}  // namespace

// Unwraps one level: {"data": {"a": 1}} gives {"a": 1}. A body without "data", or with a list or
// text there, is returned whole.
json::Json _autofixBody(const json::Json& body) {
  if (body.is_object()) {
    auto data = body.find("data");
    if (data != body.end() && data->is_object()) return *data;
  }
  return body;
}

DataOrFailure<void> _autofixFailureOf(const std::exception_ptr& error) {
  const http::HttpException* e = httpError(error);
  const std::string message = MyAPI::tr("unexpected_error");
  if (e == nullptr) return DataOrFailure<void>::failure(message, error);
  json::Json body = e->response() ? _autofixBody(e->response()->data) : json::Json::object();
  // A list or plain text as the body counts as an empty object, so the lookups below find nothing
  // instead of failing on the type.
  if (!body.is_object()) body = json::Json::object();
  const std::string code = body.contains("code") ? textForm(body["code"]) : std::string();
  const std::optional<int> status = e->statusCode();
  // The status wins over a code in the body: a 404 gives "autofix_unavailable" whatever the
  // backend wrote.
  if (status == 404) return DataOrFailure<void>::failure(message, error, "autofix_unavailable");
  // Either sign is enough. The details hold an int only when a delay could be read, so a 429 with
  // "retry_after_sec": "30" carries 30 and one without it carries empty details.
  if (status == 429 || code == "autofix_too_often") {
    std::any details;
    if (std::optional<int> delay = retryDelay(body)) details = *delay;
    return DataOrFailure<void>::failure(message, error, "autofix_too_often", std::move(details));
  }
  return DataOrFailure<void>::failure(message, error, code.empty() ? std::nullopt : std::optional<std::string>(code));
}

Task<DataOrFailure<AutofixStarted>> startAutofix(StartAutofixArgs args) {
  // An empty id gets its own text, apart from the one for an id that is malformed.
  if (args.serviceId.empty()) co_return DataOrFailure<AutofixStarted>::expected("service_id is required");
  std::optional<std::string> path = servicePath(args.serviceId, "/autofix");
  if (!path) co_return refusedId<AutofixStarted>("service_id");
  json::Json body{{"source", "app"}};
  if (args.device) body["device"] = *args.device;
  if (args.attemptId) body["attempt_id"] = *args.attemptId;
  // Of the calls here, only the start carries the idempotent retry mark.
  AutofixRequest request{.name = "autofix start", .path = std::move(*path), .body = std::move(body),
                         .idempotentRetry = true};
  Task<DataOrFailure<AutofixStarted>> calling =
      autofixCall<AutofixStarted>(std::move(args.accountScope), std::move(request), args.retryAuth, true);
  co_return co_await calling;
}

Task<DataOrFailure<AutofixState>> getAutofix(GetAutofixArgs args) {
  std::string refused;
  std::optional<std::string> path = fixPath(args.serviceId, args.fixId, "", refused);
  if (!path) co_return refusedId<AutofixState>(refused);
  AutofixRequest request{.name = "autofix state", .method = "GET", .path = std::move(*path)};
  Task<DataOrFailure<AutofixState>> calling =
      autofixCall<AutofixState>(std::move(args.accountScope), std::move(request), args.retryAuth, false);
  co_return co_await calling;
}

Task<DataOrFailure<AutofixApplyResult>> applyAutofix(ApplyAutofixArgs args) {
  std::string refused;
  std::optional<std::string> path = fixPath(args.serviceId, args.fixId, "/apply", refused);
  if (!path) co_return refusedId<AutofixApplyResult>(refused);
  json::Json body{{"choice", args.choice}};
  if (args.attemptId) body["attempt_id"] = *args.attemptId;
  AutofixRequest request{.name = "autofix apply", .path = std::move(*path), .body = std::move(body)};
  // The last argument is false, so a 409 on apply stays a failure and its body is not read as a
  // result.
  Task<DataOrFailure<AutofixApplyResult>> calling =
      autofixCall<AutofixApplyResult>(std::move(args.accountScope), std::move(request), args.retryAuth, false);
  co_return co_await calling;
}

// Best effort: the caller learns nothing of the outcome, and a refused id is only logged.
Task<void> autofixFeedback(AutofixFeedbackArgs args) {
  std::string refused;
  std::optional<std::string> path = fixPath(args.serviceId, args.fixId, "/feedback", refused);
  if (!path) {
    logCallFailure("autofix feedback", invalidIdMessage(refused));
    co_return;
  }
  json::Json body{{"outcome", args.outcome}};
  if (args.attemptId) body["attempt_id"] = *args.attemptId;
  const AutofixRequest request{.name = "autofix feedback", .path = std::move(*path), .body = std::move(body)};
  int sends = 0;
  // Two sends in all, whatever the reason for the second: after a 401 and a good refresh, a 503 on
  // the second send ends the loop.
  while (args.accountScope.isCurrent() && sends < 2) {
    ++sends;
    Task<Sent> sending = sendOnce(args.accountScope, request);
    Sent sent = co_await sending;
    if (!sent.error) co_return;
    const http::HttpException* e = httpError(sent.error);
    if (e == nullptr || !args.accountScope.isCurrent()) co_return;
    const std::optional<int> status = e->statusCode();
    if (status == kUnauthorized) {
      Task<bool> refreshing = refreshed(args.accountScope);
      if (!co_await refreshing) co_return;
      continue;
    }
    // Other statuses below 500 are final, since the same request would be refused again. Without a
    // status the test is false and the loop goes on.
    if (status && *status < 500) co_return;
    // No answer, or a server error: once more after the first send.
  }
}

}  // namespace korvel::app
