/*
 * Sends a sharing call through bearerSend and sorts the answer into data or a failure with a text
 * for the user. _shareRequest does the sending, the unwrapping and the choice of text, and
 * shareRequestDone keeps only its outcome.
 */
#include "app/services/sharing/share_request.h"

#include <exception>
#include <string>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

std::optional<json::Json> _shareBody(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  // {"data": {"id": 7}} gives {"id": 7}, while {"data": [1], "id": 7} comes back whole because its
  // "data" is a list.
  if (const json::Json* data = json::objectMember(body, "data")) return *data;
  return body;
}

toolkit::async::Task<DataOrFailure<json::Json>> MyAPI::_shareRequest(ServiceCall call, ShareStatusText statusFailure) {
  // Copied before the call is moved into bearerSend, since the log line for a refusal still needs
  // it.
  const std::string name = call.name;
  // Every status comes back as an answer: the frame refreshes and repeats after a 401 and
  // this reads the refusal with the call's own texts.
  call.acceptHttpStatus = true;
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<json::Json>();

  const http::Response& answer = *sent.data();
  const std::optional<json::Json> body = _shareBody(answer.data);
  // An answer without a body object is still a success and carries JSON null, so every reader
  // passed to shareRequestAs must cope with null.
  if (answer.statusCode >= 200 && answer.statusCode <= 299) co_return DataOrFailure<json::Json>::data(body.value_or(json::Json()));

  const json::Json unwrapped = body.value_or(json::Json());
  std::optional<std::string> message;
  // Both a call without a status text and one whose text function returns none go on to the body's
  // "message".
  if (statusFailure) message = statusFailure(answer.statusCode, unwrapped);
  if (!message) {
    if (const json::Json* text = json::presentMember(unwrapped, "message")) message = json::valueText(*text);
  }
  if (!message) message = _getErrorMessage(answer.statusCode);
  // Logged before the next statement moves the message away.
  logCallFailure(name, std::to_string(answer.statusCode) + " " + *message);
  co_return DataOrFailure<json::Json>::failure(std::move(*message), std::make_exception_ptr(http::HttpException::badStatus(answer)));
}

toolkit::async::Task<DataOrFailure<>> shareRequestDone(ServiceCall call, ShareStatusText statusFailure) {
  toolkit::async::Task<DataOrFailure<json::Json>> sending = MyAPI::_shareRequest(std::move(call), std::move(statusFailure));
  DataOrFailure<json::Json> body = co_await sending;
  if (!body.isSuccess()) co_return body.failureAs<void>();
  co_return DataOrFailure<>();
}

}  // namespace korvel::app
