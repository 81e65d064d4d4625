/*
 * Gives the settings calls their shared ways to word a failure. The two functions that take an
 * exception return none for errors they do not cover, which leaves the text to the caller's
 * default mapping; the other two read an answer's body.
 */
#include "app/services/server_settings/settings_call_failures.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

std::optional<CallFailure> userTextWithoutAnswer(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  // An answered error is left alone here, as its body may hold a better text.
  if (failure == nullptr || failure->response()) return std::nullopt;
  return CallFailure{.message = MyAPI::formatErrorForUser(*failure)};
}

std::optional<CallFailure> httpRefusal(const std::exception_ptr& error, const BodyText& bodyText, NoAnswer noAnswer) {
  const http::HttpException* failure = http::asHttpException(error);
  if (failure == nullptr) return std::nullopt;
  const std::optional<http::Response>& answer = failure->response();
  if (!answer) {
    if (noAnswer == NoAnswer::userText) return CallFailure{.message = MyAPI::formatErrorForUser(*failure)};
    return CallFailure{.message = MyAPI::_getErrorMessage(0)};
  }
  // `bodyText` must hold a function, since calling an empty std::function throws. Only none falls
  // back to the status's text; an empty string it returns is kept.
  std::optional<std::string> text = bodyText(answer->data);
  if (!text) text = MyAPI::_getErrorMessage(answer->statusCode);
  return CallFailure{.message = std::move(*text)};
}

std::optional<std::string> refusalCode(const json::Json& body) {
  return envelopeFailureCode(body, FailureCodeFrom::errorCode);
}

std::optional<std::string> bodyMessage(const json::Json& body) { return api_reply::message(body); }

}  // namespace korvel::app
