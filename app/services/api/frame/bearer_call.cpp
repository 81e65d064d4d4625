#include "app/services/api/frame/bearer_call.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/text/percent_encoding.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

using Sent = DataOrFailure<http::Response>;
constexpr int kUnauthorized = 401;

http::Options optionsOf(const ServiceCall& call, bool bearer) {
  http::Options options;
  options.headers = MyAPI::_options().headers;
  if (bearer) options.headers.set("Authorization", "Bearer " + MyAPI::accessToken.value_or(""));
  for (const auto& [name, value] : call.headers.entries()) options.headers.set(name, value);
  options.method = call.method;
  if (call.receiveTimeout.count() > 0) options.receiveTimeout = call.receiveTimeout;
  if (call.sendTimeout.count() > 0) options.sendTimeout = call.sendTimeout;
  if (call.idempotentRetry) options.extra[kIdempotentRetryMark] = true;
  options.maxResponseBytes = call.maxResponseBytes;
  if (call.acceptHttpStatus) {
    options.validateStatus = [](int) { return true; };
  } else if (!call.answerStatuses.empty()) {
    options.validateStatus = [statuses = call.answerStatuses](int status) {
      return http::defaultValidateStatus(status) || std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    };
  }
  return options;
}

struct Attempt {
  std::optional<http::Response> response;
  std::exception_ptr error;
};

toolkit::async::Task<Attempt> attempt(const ServiceCall& call, bool bearer) {
  Attempt result;
  try {
    const std::string url = text::withQuery(ApiEndpoint::current() + call.path, call.queryParameters);
    toolkit::async::Future<http::Response> sent = MyAPI::_http().request(url, call.data, optionsOf(call, bearer));
    result.response = co_await sent;
  } catch (...) {
    result.error = std::current_exception();
  }
  co_return result;
}

Sent failureOf(const std::exception_ptr& error, FailureCodeFrom codeFrom, bool bodyMessage) {
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpException& e) {
    const std::optional<http::Response>& answer = e.response();
    if (!answer || !bodyMessage) return Sent::failure(MyAPI::formatErrorForUser(e), error);
    std::optional<std::string> message = api_reply::message(answer->data);
    if (!message) message = MyAPI::_getErrorMessage(answer->statusCode);
    return Sent::failure(std::move(*message), error, envelopeFailureCode(answer->data, codeFrom));
  } catch (...) {
    return Sent::failure(MyAPI::formatErrorForUser(error), error);
  }
}

bool unauthorized(const std::exception_ptr& error) {
  const http::HttpException* http = http::asHttpException(error);
  return http != nullptr && http->statusCode() == kUnauthorized;
}

// A 401 as an error, or as an answer of a call that reads every status itself: either way
// the token is refreshed once and the request repeated once.
bool unauthorized(const Attempt& attempt) {
  if (attempt.error) return unauthorized(attempt.error);
  return attempt.response && attempt.response->statusCode == kUnauthorized;
}

// The answer of the last attempt, or its failure: the call's own reading of the error where
// it has one, else the form's (the body's message only for the bearer form), logged.
Sent finished(const ServiceCall& call, Attempt last, bool bodyMessage) {
  if (!last.error) return Sent::data(std::move(*last.response));
  std::optional<Sent> own = detail::ownFailure(call, last.error);
  Sent failed = own ? std::move(*own) : failureOf(last.error, call.envelope.codeFrom, bodyMessage);
  logCallFailure(call.name, *failed.message());
  return failed;
}

}  // namespace

toolkit::async::Task<Sent> bearerSend(ServiceCall call) {
  toolkit::async::Task<Attempt> sending = attempt(call, true);
  Attempt first = co_await sending;
  if (call.retryAuth && unauthorized(first)) {
    toolkit::async::Future<DataOrFailure<>> refreshing = MyApiAccountClient::instance().refreshToken({});
    const DataOrFailure<> refreshed = co_await refreshing;
    if (!refreshed.isSuccess()) {
      logCallFailure(call.name, "token refresh failed");
      co_return Sent::failure(refreshed.message().value_or(MyAPI::tr("unauthorized_please_try_again")), first.error);
    }
    toolkit::async::Task<Attempt> repeating = attempt(call, true);
    first = co_await repeating;
  }
  co_return finished(call, std::move(first), true);
}

toolkit::async::Task<DataOrFailure<json::Json>> bearerCall(ServiceCall call) {
  std::string name = call.name;
  const EnvelopeRules rules = call.envelope;
  toolkit::async::Task<DataOrFailure<json::Json>> reading = 
      detail::envelopeOf(bearerSend(std::move(call)), std::move(name), rules);
  co_return co_await reading;
}

toolkit::async::Task<Sent> publicSend(ServiceCall call) {
  toolkit::async::Task<Attempt> sending = attempt(call, false);
  Attempt sent = co_await sending;
  co_return finished(call, std::move(sent), false);
}

toolkit::async::Task<DataOrFailure<json::Json>> publicCall(ServiceCall call) {
  std::string name = call.name;
  const EnvelopeRules rules = call.envelope;
  toolkit::async::Task<DataOrFailure<json::Json>> reading = 
      detail::envelopeOf(publicSend(std::move(call)), std::move(name), rules);
  co_return co_await reading;
}

}  // namespace korvel::app
